/*
 * Turns a command-line address and token file into the Control_Settings a control port starts
 * with. Read_Control_Settings parses the address with Read_Control_Address. For an address on this
 * machine it needs no token; otherwise it reads the token with Read_Control_Token and keeps only
 * its SHA-256. Text writes an address back in the same form the parser reads.
 */
#include "control_address.h"

#include "control_texts.h"
#include "production_text_fill.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace kvd {

namespace T = Control_Texts;

std::string Control_Address::Text() const
{
    if (Local)
        return "unix:" + Path.toStdString();
    // IPv6 goes in brackets so that the colon before the port is not read as part of the address:
    // ::1 on port 4100 gives "[::1]:4100", as Read_Control_Address takes it back.
    const QString host = Host.protocol() == QAbstractSocket::IPv6Protocol ? "[" + Host.toString() + "]" : Host.toString();
    return (host + ":" + QString::number(Port)).toStdString();
}

std::optional<Control_Address> Read_Control_Address(const std::string& text, std::string& error)
{
    const QString given = QString::fromStdString(text);
    Control_Address address;
    // "unix:" with nothing after it falls through to the TCP form and fails there, since it has no
    // port digits.
    if (given.startsWith("unix:") && given.size() > 5) {
        address.Local = true;
        address.Path = given.mid(5);
        return address;
    }
    static const QRegularExpression form(R"(^(?:\[?([^\[\]]+?)\]?:)?(\d{1,5})$)");
    const QRegularExpressionMatch match = form.match(given);
    const uint port = match.captured(2).toUInt();
    address.Host = match.hasCaptured(1) ? QHostAddress(match.captured(1)) : QHostAddress(QHostAddress::LocalHost);
    // Five digits can exceed a port, so "70000" is refused here as a bad address.
    if (!match.hasMatch() || address.Host.isNull() || port > 65535) {
        error = Filled(T::Bad_Address, given);
        return std::nullopt;
    }
    address.Port = quint16(port);
    return address;
}

std::optional<QByteArray> Read_Control_Token(const std::string& path, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = Filled(T::Token_Unreadable, path, file.errorString());
        return std::nullopt;
    }
    // The file's mode as chmod writes it, from Qt's flags.
    using P = QFileDevice;
    const P::Permission bits[] = {P::ReadOwner, P::WriteOwner, P::ExeOwner, P::ReadGroup, P::WriteGroup,
                                  P::ExeGroup,  P::ReadOther,  P::WriteOther, P::ExeOther};
    uint mode = 0;
    for (const P::Permission bit : bits)
        mode = mode << 1 | (file.permissions() & bit ? 1 : 0);
    if (mode & 077) {
        error = Filled(T::Token_Open, path, QString::number(mode, 8));
        return std::nullopt;
    }
    // A token is a line of text; a file that is more than that is not one.
    const QByteArray token = file.read(4096);
    QByteArray kept = token;
    // Only the first 4096 bytes are read. Trailing spaces and the line end are dropped before the
    // length is checked, so "abc\n" counts as 3 characters.
    while (!kept.isEmpty() && QChar(kept.back()).isSpace())
        kept.chop(1);
    if (kept.size() < Token_Length) {
        error = Filled(T::Token_Short, path, Token_Length);
        return std::nullopt;
    }
    return kept;
}

std::optional<Control_Settings> Read_Control_Settings(const std::string& address, const std::string& token_path,
                                                      std::string& error)
{
    const std::optional<Control_Address> where = Read_Control_Address(address, error);
    if (!where)
        return std::nullopt;
    Control_Settings settings{*where, std::nullopt};
    if (token_path.empty()) {
        if (where->Own_Machine())
            return settings;
        error = Filled(T::Needs_Token, where->Text());
        return std::nullopt;
    }
    const std::optional<QByteArray> token = Read_Control_Token(token_path, error);
    if (!token)
        return std::nullopt;
    // Only the hash is kept. Take_Line hashes what a client sends and compares the two hashes.
    settings.Token_Hash = QCryptographicHash::hash(*token, QCryptographicHash::Sha256);
    return settings;
}

} // namespace kvd
