#include "server_settings.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <map>

namespace kvd {

namespace {

// Each setting an address may carry and its value's form; values are whole numbers but
// for options, which sets the statement time-out alone (as milliseconds or with a unit).
const QRegularExpression Whole_Number(R"(^\d{1,9}$)");
const QRegularExpression Statement_Timeout(R"(^-c\s*statement_timeout\s*=\s*(\d{1,9})(ms|s|min)?$)");
const QString Options = "options";
const std::map<QString, const QRegularExpression*> Allowed{
    {"connect_timeout", &Whole_Number},  {"keepalives", &Whole_Number},     {"keepalives_idle", &Whole_Number},
    {"keepalives_interval", &Whole_Number}, {"keepalives_count", &Whole_Number}, {"tcp_user_timeout", &Whole_Number},
    {Options, &Statement_Timeout},
};

// About ten seconds for each wait: the connection, a silent peer's probes (TCP only), a statement.
const std::map<QString, QString> Defaults{
    {"connect_timeout", "10"},
    {"keepalives_idle", "10"},
    {"keepalives_interval", "5"},
    {"keepalives_count", "2"},
    {Options, "-c statement_timeout=10000"},
};

std::chrono::milliseconds Timeout_Of(const QRegularExpressionMatch& match)
{
    const long long value = match.captured(1).toLongLong();
    const QString unit = match.captured(2);
    return std::chrono::milliseconds(unit == "min" ? value * 60000 : unit == "s" ? value * 1000 : value);
}

} // namespace

std::string Read_Server_Settings(const QString& query, Server_Settings& settings)
{
    std::map<QString, QString> values = Defaults;
    std::map<QString, bool> given;
    for (const auto& [key, value] : QUrlQuery(query).queryItems(QUrl::FullyDecoded)) {
        const auto form = Allowed.find(key);
        if (form == Allowed.end() || given[key])
            return key.toStdString();
        if (!form->second->match(value).hasMatch() || (key == "keepalives" && value != "0" && value != "1"))
            return (key + '=' + value).toStdString();
        given[key] = true;
        values[key] = value.simplified();
    }
    QStringList pairs;
    for (const auto& [key, value] : values)
        pairs << key + "='" + value + "'"; // the forms above hold no quote or backslash
    settings.Connect_Options = pairs.join(' ');
    settings.Statement_Timeout = Timeout_Of(Statement_Timeout.match(values[Options]));
    return {};
}

} // namespace kvd
