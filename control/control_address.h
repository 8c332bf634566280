// Where a control port listens (a Unix-domain socket, or TCP on an address) and the token
// its clients send first, read from the command line before anything starts.
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>
#include <string>

namespace kvd {

struct Control_Address {
    bool Local = false; // a Unix-domain socket at Path, else TCP on Host and Port
    QString Path;
    QHostAddress Host;
    quint16 Port = 0; // 0: one the system chooses
    // Only programs of this machine can reach it: a Unix-domain socket or a loopback address.
    bool Own_Machine() const { return Local || Host.isLoopback(); }
    // "unix:/run/line3.control" or "127.0.0.1:4100", IPv6 in brackets.
    std::string Text() const;
};

// unix:PATH, HOST:PORT (HOST an address; IPv6 in brackets) or PORT alone, on 127.0.0.1.
std::optional<Control_Address> Read_Control_Address(const std::string& text, std::string& error);

// The token in the file at path, a secret its owner alone may read (no rights for the
// group or others), of at least Token_Length characters (white space at its end is not
// part of it). Nothing and why in error; the error never shows the token.
std::optional<QByteArray> Read_Control_Token(const std::string& path, std::string& error);
inline constexpr int Token_Length = 16;

// What a control port is started with: where, and the token's SHA-256 when clients must
// send one (the token itself is kept nowhere).
struct Control_Settings {
    Control_Address Address;
    std::optional<QByteArray> Token_Hash;
};

// The address and the token file (token_path "" for none) as a station takes them: an
// address other programs can reach from another machine needs a token. Nothing and why in
// error, a usage error.
std::optional<Control_Settings> Read_Control_Settings(const std::string& address, const std::string& token_path,
                                                      std::string& error);

} // namespace kvd
