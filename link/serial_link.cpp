#include "serial_link.h"

#include "link_texts.h"
#include "operation_status.h"
#include "operator_dialogs.h"
#include "port_names.h"

#include <QEventLoop>
#include <QStringList>

namespace kvd {

namespace {

struct Line_Settings {
    qint32 Baud = 38400;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::DataBits Data = QSerialPort::Data8;
    QSerialPort::StopBits Stop = QSerialPort::OneStop;
};

// "38400,N,8,1": baud, parity letter, data bits, stop bits.
bool Parse_Settings(const std::string& text, Line_Settings& out)
{
    const QStringList parts = QString::fromStdString(text).split(',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    out.Baud = parts[0].trimmed().toInt(&ok);
    if (!ok || out.Baud <= 0)
        return false;
    const QString parity = parts[1].trimmed().toUpper();
    if (parity == "N") out.Parity = QSerialPort::NoParity;
    else if (parity == "E") out.Parity = QSerialPort::EvenParity;
    else if (parity == "O") out.Parity = QSerialPort::OddParity;
    else return false;
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8)
        return false;
    out.Data = QSerialPort::DataBits(data);
    const QString stop = parts[3].trimmed();
    if (stop == "1") out.Stop = QSerialPort::OneStop;
    else if (stop == "2") out.Stop = QSerialPort::TwoStop;
    else return false;
    return true;
}

} // namespace

Serial_Link::Serial_Link(Operator_Dialogs& dialogs, Operation_Status& status, int tick_ms, QObject* parent)
    : QObject(parent), Dialogs(dialogs), Status(status)
{
    // The tick runs freely from start to exit; a coarse timer may fire early.
    Tick_Timer.setTimerType(Qt::PreciseTimer);
    Tick_Timer.setInterval(tick_ms);
    connect(&Tick_Timer, &QTimer::timeout, this, &Serial_Link::Time_Out_Tick);
    Tick_Timer.start();
}

Serial_Link::~Serial_Link()
{
    if (Wait_Loop)
        Wait_Loop->quit();
    Close_Port();
}

void Serial_Link::Close_Port()
{
    Com_Port = 0;
    if (Port) {
        Port->disconnect(this);
        Port->close();
        Port->deleteLater();
        Port.clear();
    }
    if (Wait_Loop)
        Wait_Loop->quit();
}

bool Serial_Link::Open_Com_Port(const std::string& settings, int n)
{
    // A number off the menu, or an item that leads to no device, is refused as a device
    // that will not open; the second says which item.
    const Com_Route route = Port_Route(n);
    if (route.Path.isEmpty() && n >= 1 && n <= Com_Count) {
        Close_Port();
        Dialogs.Message_Box(Cannot_Open_Text(n, route, {}));
        return false;
    }
    if (!Open_Device(settings, route.Path.toStdString()))
        return false;
    Com_Port = int16_t(n);
    return true;
}

bool Serial_Link::Open_Device(const std::string& settings, const std::string& path)
{
    if (Com_Port != 0)
        Close_Port();
    Line_Settings line;
    if (path.empty() || !Parse_Settings(settings, line)) {
        Dialogs.Message_Box(Link_Texts::Cannot_Open);
        return false;
    }
    auto* port = new QSerialPort(this);
    const QString device = QString::fromStdString(path);
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite) || !port->setBaudRate(line.Baud) || !port->setParity(line.Parity)
        || !port->setDataBits(line.Data) || !port->setStopBits(line.Stop)
        || !port->setFlowControl(QSerialPort::NoFlowControl)) {
        const QString reason = port->errorString();
        Last_Open_Error = reason.toStdString();
        port->close();
        delete port;
        Dialogs.Message_Box(Cannot_Open_Text(0, {device}, reason));
        return false;
    }
    Last_Open_Error.clear();
    Port = port;
    connect(port, &QSerialPort::readyRead, this, &Serial_Link::Receive_Handler);
    connect(port, &QSerialPort::errorOccurred, this, &Serial_Link::Port_Error);
    Com_Port = Device_Port;
    // A board's late answer to a program that ended mid-exchange waits on the line; the
    // first command here would take it for its own reply.
    Discard_Input();
    return true;
}

void Serial_Link::Discard_Input()
{
    if (Port)
        Port->clear(QSerialPort::Input);
    Rx_Buffer.clear();
}

std::string Serial_Link::Send_Command(const std::string& Str_Cmd)
{
    if (Com_Port == 0 || !Port) {
        Dialogs.Show_Alert(0);
        return Reply;
    }
    if (Wait_Loop)
        return {}; // one exchange at a time: a second one would take the first one's reply
    Port->write(Str_Cmd.data(), qint64(Str_Cmd.size()));
    if (Port) // a write to a vanished device closes the port on the spot
        Port->flush();
    Time_Out_Count = 0;
    Reply.clear();

    // Bytes that came in before the wait raise no new readyRead: look at them first.
    Receive_Handler();
    if (Reply.empty() && Port) {
        QEventLoop loop;
        Wait_Loop = &loop;
        loop.exec();
        Wait_Loop = nullptr;
    }
    return Reply;
}

void Serial_Link::Pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void Serial_Link::Receive_Handler()
{
    if (!Port)
        return;
    const QByteArray data = Port->readAll();
    Rx_Buffer.append(data.constData(), size_t(data.size()));
    // Only the last character ends a line; an inner carriage return stays in the text.
    if (!Rx_Buffer.empty() && Rx_Buffer.back() == '\r') {
        Reply = Rx_Buffer.substr(0, Rx_Buffer.size() - 1);
        Rx_Buffer.clear();
        if (Wait_Loop && !Reply.empty())
            Wait_Loop->quit();
    }
}

void Serial_Link::Time_Out_Tick()
{
    if (Time_Out_Count <= 1000)
        ++Time_Out_Count;
    if (Wait_Loop && Time_Out_Count > 3)
        Wait_Loop->quit();
}

void Serial_Link::Port_Error(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || Com_Port == 0)
        return;
    // A vanished device keeps raising errors and swallowing writes: close it at once.
    // Its last reply goes too, lest a later command take it for the board's answer.
    Close_Port();
    Reply.clear();
    Status.Set_Status(1, Link_Texts::Disconnect);
    emit Port_Lost();
}

} // namespace kvd
