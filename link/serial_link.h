// The serial link to the board: opens one COM port, writes a command line and waits
// for its reply line while the window stays live.
#pragma once
#include "board_link.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include <cstdint>
#include <string>

class QEventLoop;

namespace kvd {

class Operation_Status;
class Operator_Dialogs;

class Serial_Link : public QObject, public Board_Link {
    Q_OBJECT
public:
    // tick_ms is the time-out timer's period; only tests shorten it.
    Serial_Link(Operator_Dialogs& dialogs, Operation_Status& status, int tick_ms = 1000, QObject* parent = nullptr);
    ~Serial_Link() override;

    bool Open_Com_Port(const std::string& settings, int n);
    // A port by its device path ("/dev/ttyUSB0"), with no COM number: Com_Port_Number()
    // is then Device_Port.
    bool Open_Device(const std::string& settings, const std::string& path);
    static constexpr int16_t Device_Port = -1;
    // Closes whatever port is open; Com_Port becomes 0.
    void Close_Port();

    std::string Send_Command(const std::string& Str_Cmd) override;
    bool Port_Open() const override { return Com_Port != 0; }
    void Pause(int milliseconds) override;
    void Discard_Input() override;

    int16_t Com_Port_Number() const { return Com_Port; }
    // The system's reason the last open failed ("Permission denied"); "" after an open that worked.
    const std::string& Open_Error() const { return Last_Open_Error; }
    const std::string& Last_Reply() const { return Reply; }
    int16_t Time_Out_Ticks() const { return Time_Out_Count; }

signals:
    // The port closed on an error: an adapter pulled, a device gone.
    void Port_Lost();

private:
    void Receive_Handler();
    void Time_Out_Tick();
    void Port_Error(QSerialPort::SerialPortError error);

    Operator_Dialogs& Dialogs;
    Operation_Status& Status;
    QPointer<QSerialPort> Port;
    QTimer Tick_Timer;
    QEventLoop* Wait_Loop = nullptr;

    int16_t Com_Port = 0;
    std::string Last_Open_Error;
    std::string Reply;
    std::string Rx_Buffer;
    int16_t Time_Out_Count = 0;
};

} // namespace kvd
