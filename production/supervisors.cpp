/*
 * Keeps a file of supervisors, one per line as badge, name and the PIN's Argon2id hash separated
 * by tabs, and checks a badge and PIN against it. Add_Supervisor validates the entry, hashes the
 * PIN with libsodium, rereads the file and rewrites it whole, replacing any line with the same
 * badge. Supervisor_Check rereads the file on each check and keeps a per-badge wrong-PIN count and
 * lockout in memory. Every path that takes a PIN zeroes it with Wipe_Secret before returning.
 */
#include "supervisors.h"

#include "production_text_fill.h"
#include "production_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

namespace kvd {

namespace T = Production_Texts;

namespace {

// Written as the first line of every rewrite. Reading skips it, like any line starting with '#'.
const QByteArray Heading = "# kvd738 supervisors: badge, name and the PIN's Argon2id hash, a tab between; never a PIN\n";

} // namespace

// Zeroes the bytes in place before clearing, so the PIN is not left in the string's buffer.
void Wipe_Secret(std::string& secret)
{
    if (!secret.empty())
        sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

std::optional<std::vector<Supervisor>> Read_Supervisors(const std::string& path, std::string& error)
{
    QFile file(QString::fromStdString(path));
    // A missing file means no supervisors rather than an error. Supervisor_Check::Named tells the
    // two apart.
    if (!file.exists())
        return std::vector<Supervisor>{};
    if (!file.open(QIODevice::ReadOnly)) {
        error = Filled(T::Supervisors_Unreadable, path, file.errorString());
        return std::nullopt;
    }
    std::vector<Supervisor> supervisors;
    int number = 0;
    // Line numbers count every line, comments and blanks included, so a refusal names the file's
    // own line. A trailing newline leaves an empty last line, which is skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        ++number;
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        // libsodium's encoded hashes begin with "$argon2". A line with any other third field is
        // refused whole.
        if (fields.size() != 3 || !fields[2].startsWith("$argon2")) {
            error = Filled(T::Supervisors_Unreadable, path, "line " + std::to_string(number) + " is not badge, name and hash");
            return std::nullopt;
        }
        supervisors.push_back({fields[0].toStdString(), fields[1].toStdString(), fields[2].toStdString()});
    }
    return supervisors;
}

std::string Add_Supervisor(const std::string& path, const std::string& badge, const std::string& name, std::string& pin)
{
    // Badges are limited to letters, digits, '_' and '-', so no tab or newline can get into the
    // file.
    static const QRegularExpression badge_form("^[A-Za-z0-9_-]+$");
    const QString badge_text = QString::fromStdString(badge), name_text = QString::fromStdString(name).trimmed();
    std::string refusal;
    if (!badge_form.match(badge_text).hasMatch())
        refusal = Filled(T::Supervisor_Bad_Badge, badge);
    else if (name_text.isEmpty() || name_text.contains('\n') || name_text.contains('\t') || name_text.contains('\r'))
        refusal = T::Supervisor_Bad_Name;
    else if (QString::fromStdString(pin).size() < Shortest_Pin)
        refusal = Filled(T::Supervisor_Short_Pin, Shortest_Pin);
    else if (sodium_init() < 0)
        refusal = T::Crypto_Unavailable;
    // The PIN is wiped on refusal as well, so the caller's string never keeps it.
    if (!refusal.empty()) {
        Wipe_Secret(pin);
        return refusal;
    }
    // crypto_pwhash_str writes a NUL-terminated encoded string with its salt and limits, which
    // crypto_pwhash_str_verify reads back.
    char hash[crypto_pwhash_STRBYTES];
    const int hashed = crypto_pwhash_str(hash, pin.data(), pin.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                         crypto_pwhash_MEMLIMIT_INTERACTIVE);
    Wipe_Secret(pin);
    if (hashed != 0)
        return Filled(T::Supervisors_Unwritable, path, std::string("out of memory for the PIN's hash"));
    std::string error;
    // The file is read again at write time. If it cannot be read, nothing is written.
    std::optional<std::vector<Supervisor>> supervisors = Read_Supervisors(path, error);
    if (!supervisors)
        return error;
    QByteArray text = Heading;
    bool replaced = false;
    // Every line with the same badge gets the new name and hash and keeps its place. Other lines
    // are written back as read.
    for (Supervisor& supervisor : *supervisors) {
        if (supervisor.Badge == badge) {
            supervisor = {badge, name_text.toStdString(), hash};
            replaced = true;
        }
        text += QByteArray::fromStdString(supervisor.Badge + "\t" + supervisor.Name + "\t" + supervisor.Pin_Hash + "\n");
    }
    if (!replaced)
        text += badge_text.toUtf8() + "\t" + name_text.toUtf8() + "\t" + hash + "\n";
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return Filled(T::Supervisors_Unwritable, path, file.errorString());
    return {};
}

// A null now falls back to Clock::now, so callers may supply their own time.
Supervisor_Check::Supervisor_Check(std::string path, std::function<Clock::time_point()> now)
    : Path(std::move(path)), Now(now ? std::move(now) : [] { return Clock::now(); })
{
}

bool Supervisor_Check::Named() const { return QFileInfo::exists(QString::fromStdString(Path)); }

// The steps run in this order: read the file, find the badge, check its lockout, and only then
// verify the PIN.
Supervisor_Answer Supervisor_Check::Check(const std::string& badge, std::string& pin)
{
    Supervisor_Answer answer;
    answer.Badge = badge;
    const auto refused = [&](Supervisor_Answer::Kind kind, std::string text) {
        Wipe_Secret(pin);
        answer.What = kind;
        answer.Text = std::move(text);
        return answer;
    };
    std::string error;
    const std::optional<std::vector<Supervisor>> supervisors = Read_Supervisors(Path, error);
    if (!supervisors)
        return refused(Supervisor_Answer::Kind::Unreadable, error);
    const auto found = std::find_if(supervisors->begin(), supervisors->end(),
                                    [&](const Supervisor& s) { return s.Badge == badge; });
    if (found == supervisors->end())
        return refused(Supervisor_Answer::Kind::Unknown_Badge, Filled(T::Supervisor_Unknown, badge));
    answer.Name = found->Name;
    // operator[] creates the entry on a badge's first check. Counts are kept only for badges found
    // in the file and last as long as this object.
    Tries& tries = Badges[badge];
    const Clock::time_point now = Now();
    // While locked, the PIN is not verified and the wrong count does not change.
    if (now < tries.Locked_Until) {
        // Rounded up, so 0.2 seconds left is reported as 1.
        const auto left = std::chrono::ceil<std::chrono::seconds>(tries.Locked_Until - now).count();
        answer.Locked_Seconds = left;
        return refused(Supervisor_Answer::Kind::Locked, Filled(T::Supervisor_Locked, badge, left, Wrong_Pins_To_Lock));
    }
    if (sodium_init() < 0)
        return refused(Supervisor_Answer::Kind::Unreadable, T::Crypto_Unavailable);
    const bool right = crypto_pwhash_str_verify(found->Pin_Hash.c_str(), pin.data(), pin.size()) == 0;
    Wipe_Secret(pin);
    if (right) {
        // A right PIN clears both the wrong count and any expired lockout.
        tries = {};
        answer.What = Supervisor_Answer::Kind::Approved;
        return answer;
    }
    // The wrong PIN that reaches Wrong_Pins_To_Lock starts the lockout and resets the count, so
    // once the lock ends the full number of tries is available again.
    if (++tries.Wrong >= Wrong_Pins_To_Lock) {
        tries.Wrong = 0;
        tries.Locked_Until = now + Lock_Time;
        answer.Locked_Seconds = Lock_Time.count();
        return refused(Supervisor_Answer::Kind::Locked,
                       Filled(T::Supervisor_Locked, badge, qlonglong(Lock_Time.count()), Wrong_Pins_To_Lock));
    }
    return refused(Supervisor_Answer::Kind::Wrong_Pin, Filled(T::Supervisor_Wrong_Pin, badge));
}

} // namespace kvd
