/*
 * Signs job files with Ed25519 keys through libsodium and checks those signatures before a job may
 * run. Make_Key_Pair writes the key pair, Read_Trusted_Keys loads a line's public keys, and
 * Signed_Text appends a [signature] group to a job's text. Check_Job_Signature reads that group
 * back with the same key=value reader, verifies it, then compares the image's SHA-256, and
 * Signature_Allows turns its verdict into run or refuse. The group's key order and the newline
 * before its signature line are shared between signing and checking, so both must keep the same
 * layout.
 */
#include "job_signature.h"

#include "job_file.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace kvd {

namespace T = Production_Texts;

namespace {

// The trailing newline makes the header match only as a whole line, both here and in Group_Start.
const QByteArray Group_Line = "[signature]\n";
// The signature group's keys, in the order it holds them; the signature itself comes last,
// as the only line it does not cover.
const char* const Signer_Key = "key";
const char* const Public_Key = "public_key";
const char* const Time_Key = "time";
const char* const Image_Key = "image_sha256";
const char* const Signature_Key = "signature";
const char* const Secret_Key = "secret_key";
const char* const Name_Key = "name";
// Written as image_sha256 when the job names no image, and compared as text when checking, so a
// job without an image must carry exactly this word.
const QByteArray No_Image = "none";

// A key file's or the signature group's lines: key=value each, # comments and blank lines
// between them; a key given twice is refused.
using Fields = std::vector<std::pair<QByteArray, QByteArray>>;
// Each line is split at its first '=', so a value may itself contain '='. An empty text gives an
// empty list, not an error.
std::optional<Fields> Read_Fields(const QByteArray& text, std::string& error)
{
    Fields fields;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // A result of -1 means there is no '=', and 0 means the key is empty. Both are refused.
        if (equals <= 0) {
            error = "\"" + line.left(40).toStdString() + "\" is not key=value";
            return std::nullopt;
        }
        const QByteArray key = line.left(equals);
        // A linear scan per line keeps the first-seen order that the signature check relies on.
        for (const auto& field : fields)
            if (field.first == key) {
                error = key.toStdString() + " is given twice";
                return std::nullopt;
            }
        fields.emplace_back(key, line.mid(equals + 1));
    }
    return fields;
}

// Returns the first match. A missing key and an empty value both give an empty array.
QByteArray Field(const Fields& fields, const char* key)
{
    for (const auto& field : fields)
        if (field.first == key)
            return field.second;
    return {};
}

// Base64 text that decodes to exactly size bytes; empty otherwise.
QByteArray Decoded(const QByteArray& text, qsizetype size)
{
    // Aborting on bad characters plus the exact size check turn wrong lengths into empty. For
    // example, a 32-byte public key is 44 base64 characters; 43 or 45 yield nothing.
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return result && result.decoded.size() == size ? *result : QByteArray();
}

std::string Key_Id(const QByteArray& public_key)
{
    // The 32-byte digest gives 64 hex digits, of which the first 16 are kept and upper-cased as
    // the short ID shown to people.
    return QCryptographicHash::hash(public_key, QCryptographicHash::Sha256).toHex().left(16).toUpper().toStdString();
}

// sodium_init returns 1 when already initialised, so calling this before every crypto step is
// fine.
bool Crypto_Ready() { return sodium_init() >= 0; }

// The SHA-256 of the file's bytes in hex; nothing when it cannot be read.
std::optional<QByteArray> File_Sha256(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole device, and a read error there also yields nothing.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

// Where the [signature] group begins: at a line's start; -1 when the file has none.
qsizetype Group_Start(const QByteArray& file)
{
    if (file.startsWith(Group_Line))
        return 0;
    // The first "[signature]" line after a newline wins. For "a=1\n[signature]\n…" indexOf gives 3
    // and the group starts at 4, just past the newline.
    const qsizetype at = file.indexOf("\n" + Group_Line);
    return at < 0 ? -1 : at + 1;
}

// The secret key in key_file with its name; nothing and why not. The caller wipes it.
struct Secret {
    QByteArray Key; // 64 bytes
    QByteArray Name;
    // Wipes the decoded secret key however the caller leaves, including on early returns.
    ~Secret() { sodium_memzero(Key.data(), size_t(Key.size())); }
};
bool Read_Secret(const std::string& key_file, Secret& secret, std::string& error)
{
    QFile file(QString::fromStdString(key_file));
    if (!file.open(QIODevice::ReadOnly)) {
        error = Filled(T::Key_Unreadable, key_file, file.errorString());
        return false;
    }
    // As ssh does: a secret others may have read is no longer the owner's alone.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                              | QFileDevice::WriteOther)) {
        error = Filled(T::Key_Readable_By_Others, key_file);
        return false;
    }
    QByteArray text = file.readAll();
    std::string why;
    const std::optional<Fields> fields = Read_Fields(text, why);
    if (fields) {
        secret.Key = Decoded(Field(*fields, Secret_Key), crypto_sign_SECRETKEYBYTES);
        secret.Name = Field(*fields, Name_Key);
    }
    // The raw file text held the base64 secret, so it is wiped whether parsing worked or not.
    sodium_memzero(text.data(), size_t(text.size()));
    if (!fields || secret.Key.isEmpty() || secret.Name.isEmpty()) {
        error = Filled(T::Key_Unreadable, key_file, fields ? std::string("no name or secret key in it") : why);
        return false;
    }
    return true;
}

// A file made for the key: new, with the permissions given from the moment it exists.
std::string Write_New(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // NewOnly fails when the file exists, and the permissions are applied at creation, so the
    // secret never has wider rights even briefly.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return Filled(file.exists() ? T::Key_Exists : T::Key_Unwritable, path, file.errorString());
    if (file.write(text) != text.size() || !file.flush()) {
        const std::string why = Filled(T::Key_Unwritable, path, file.errorString());
        file.close();
        // A partly written file is removed so a later try is not refused as already existing.
        file.remove();
        return why;
    }
    return {};
}

Job_Signature_Check Refused(Job_Signature_Check::Verdict verdict, std::string reason, std::optional<Job_Signer> signer = {})
{
    Job_Signature_Check check;
    check.What = verdict;
    check.Reason = std::move(reason);
    check.Signer = std::move(signer);
    return check;
}

} // namespace

std::string System_Folder() { return qEnvironmentVariable("KVD738_SYSTEM_DIR", "/etc/kvd738").toStdString(); }

Line_Trust System_Trust(const std::string& keys_folder)
{
    const QDir folder(QString::fromStdString(System_Folder()));
    return {keys_folder.empty() ? folder.filePath("trusted-keys").toStdString() : keys_folder,
            folder.filePath("supervisors").toStdString()};
}

bool Signed_Only(const Line_Trust& trust) { return QFileInfo(QString::fromStdString(trust.Trusted_Keys)).isDir(); }

std::string Make_Key_Pair(const std::string& path, const std::string& name, std::string& key_id)
{
    const QByteArray key_name = QByteArray::fromStdString(name).trimmed();
    // A newline in the name would break the key=value line it is written into.
    if (key_name.isEmpty() || key_name.contains('\n') || key_name.contains('\r'))
        return T::Key_Bad_Name;
    const QString secret_path = QString::fromStdString(path), public_path = secret_path + ".pub";
    // Both files are checked before a key is made, so neither is created when the other is already
    // there.
    for (const QString& file : {secret_path, public_path})
        if (QFileInfo::exists(file))
            return Filled(T::Key_Exists, file);
    if (!Crypto_Ready())
        return T::Crypto_Unavailable;
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    QByteArray secret_key(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(public_key, reinterpret_cast<unsigned char*>(secret_key.data()));
    QByteArray secret_text = "# kvd738 signing key: keep it to yourself; its public key is "
                             + QFileInfo(public_path).fileName().toUtf8() + "\n" + Name_Key + "=" + key_name + "\n"
                             + Secret_Key + "=" + secret_key.toBase64() + "\n";
    // The plain secret bytes are wiped once encoded into the text. The text is wiped after
    // writing.
    sodium_memzero(secret_key.data(), size_t(secret_key.size()));
    std::string error = Write_New(secret_path, secret_text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sodium_memzero(secret_text.data(), size_t(secret_text.size()));
    if (!error.empty())
        return error;
    const QByteArray public_text =
        "# kvd738 public key: a line that runs signed jobs keeps a copy in its trusted keys' folder\n"
        + QByteArray(Name_Key) + "=" + key_name + "\n" + Public_Key + "="
        + QByteArray(reinterpret_cast<const char*>(public_key), crypto_sign_PUBLICKEYBYTES).toBase64() + "\n";
    error = Write_New(public_path, public_text,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!error.empty())
        QFile::remove(secret_path);
    key_id = Key_Id(QByteArray(reinterpret_cast<const char*>(public_key), crypto_sign_PUBLICKEYBYTES));
    return error;
}

std::optional<std::vector<Trusted_Key>> Read_Trusted_Keys(const std::string& folder, std::string& error)
{
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists()) {
        error = Filled(T::Trusted_Keys_Missing, folder);
        return std::nullopt;
    }
    std::vector<Trusted_Key> keys;
    // Only readable files are listed, hidden ones included, in name order. One bad key fails the
    // whole read rather than being skipped.
    for (const QFileInfo& info : dir.entryInfoList({"*.pub"}, QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name)) {
        QFile file(info.filePath());
        std::string why = "it cannot be opened";
        std::optional<Fields> fields;
        if (file.open(QIODevice::ReadOnly))
            fields = Read_Fields(file.readAll(), why);
        const QByteArray public_key = fields ? Decoded(Field(*fields, Public_Key), crypto_sign_PUBLICKEYBYTES) : QByteArray();
        if (public_key.isEmpty()) {
            error = Filled(T::Trusted_Key_Unreadable, info.filePath(), fields ? std::string("no public key in it") : why);
            return std::nullopt;
        }
        keys.push_back({Field(*fields, Name_Key).toStdString(), public_key, info.filePath().toStdString()});
    }
    return keys;
}

std::string Signed_Time_Text(const Job_Signer& signer)
{
    // An unparsable time is shown as stored, not dropped.
    const QDateTime time = QDateTime::fromString(QString::fromStdString(signer.Time), Qt::ISODate);
    return (time.isValid() ? time.toLocalTime().toString("yyyy-MM-dd HH:mm t") : QString::fromStdString(signer.Time))
        .toStdString();
}

std::string Signer_Text(const Job_Signer& signer)
{
    return Filled(T::Signed_By, signer.Name, signer.Key_Id, Signed_Time_Text(signer));
}

QByteArray Unsigned_Text(const QByteArray& file)
{
    const qsizetype start = Group_Start(file);
    // For a file with no group the whole file is returned, matching how Signed_Text signs a fresh
    // job.
    return start < 0 ? file : file.left(start);
}

std::optional<QByteArray> Signed_Text(const QByteArray& job_text, const std::string& image, const std::string& key_file,
                                      std::string& error)
{
    if (!Crypto_Ready()) {
        error = T::Crypto_Unavailable;
        return std::nullopt;
    }
    Secret secret;
    if (!Read_Secret(key_file, secret, error))
        return std::nullopt;
    QByteArray image_hash = No_Image;
    if (!image.empty()) {
        const std::optional<QByteArray> hash = File_Sha256(image);
        if (!hash) {
            error = Filled(T::Image_Unreadable, image);
            return std::nullopt;
        }
        image_hash = *hash;
    }
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_ed25519_sk_to_pk(public_key, reinterpret_cast<const unsigned char*>(secret.Key.constData()));
    QByteArray text = job_text;
    // The newline makes the group start at a line's beginning, as Group_Start requires.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += Group_Line;
    // Line order here must match the order list in Check_Job_Signature: key, public_key, time,
    // image_sha256.
    text += QByteArray(Signer_Key) + "=" + secret.Name + "\n";
    text += QByteArray(Public_Key) + "="
            + QByteArray(reinterpret_cast<const char*>(public_key), crypto_sign_PUBLICKEYBYTES).toBase64() + "\n";
    text += QByteArray(Time_Key) + "=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "\n";
    text += QByteArray(Image_Key) + "=" + image_hash + "\n";
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The signature covers every byte up to and including the image line's newline. That is
    // exactly the prefix the checker measures with signed_size.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()),
                         reinterpret_cast<const unsigned char*>(secret.Key.constData()));
    text += QByteArray(Signature_Key) + "=" + signature.toBase64() + "\n";
    return text;
}

Job_Signature_Check Check_Job_Signature(const std::string& path, const std::vector<Trusted_Key>* trusted,
                                    const std::string& keys_folder)
{
    using Verdict = Job_Signature_Check::Verdict;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return Refused(Verdict::Damaged, Filled(T::Job_Unreadable, path));
    const QByteArray bytes = file.readAll();
    const qsizetype start = Group_Start(bytes);
    if (start < 0)
        return Refused(Verdict::Unsigned, Filled(T::Signature_Missing, path, keys_folder));
    const auto damaged = [&](const std::string& why) {
        return Refused(Verdict::Damaged, Filled(T::Signature_Group_Damaged, path, why));
    };
    // The group as the signer wrote it: its keys in order, the signature the last line.
    const QByteArray group = bytes.mid(start + Group_Line.size());
    std::string why;
    const std::optional<Fields> fields = Read_Fields(group, why);
    if (!fields)
        return damaged(why);
    const std::vector<const char*> order{Signer_Key, Public_Key, Time_Key, Image_Key, Signature_Key};
    // Exactly five fields and a final newline mean the signature line is last and nothing trails
    // it.
    if (fields->size() != order.size() || !group.endsWith('\n'))
        return damaged("it must hold key, public_key, time, image_sha256 and signature, one line each, and end there");
    for (size_t i = 0; i < order.size(); ++i)
        if ((*fields)[i].first != order[i])
            return damaged(std::string("its line ") + std::to_string(i + 2) + " must be " + order[i] + "=…");
    const QByteArray public_key = Decoded(Field(*fields, Public_Key), crypto_sign_PUBLICKEYBYTES);
    const QByteArray signature = Decoded(Field(*fields, Signature_Key), crypto_sign_BYTES);
    if (public_key.isEmpty() || signature.isEmpty())
        return damaged("its public_key or signature is not base64 of the right length");
    if (!Crypto_Ready())
        return Refused(Verdict::Damaged, T::Crypto_Unavailable);

    Job_Signer signer{Field(*fields, Signer_Key).toStdString(), Key_Id(public_key), Field(*fields, Time_Key).toStdString()};
    // The trust lookup comes before verification, so an unknown key is reported as untrusted even
    // if the text was also changed. Without trusted keys the signature's own key and name are used
    // and Trusted stays false.
    if (trusted) {
        const auto key = std::find_if(trusted->begin(), trusted->end(),
                                      [&](const Trusted_Key& k) { return k.Public == public_key; });
        if (key == trusted->end())
            return Refused(Verdict::Untrusted, Filled(T::Signature_Untrusted, path, signer.Name, signer.Key_Id, keys_folder),
                           signer);
        signer.Name = key->Name;
        signer.Trusted = true;
    }
    // lastIndexOf finds the signature line, and +1 keeps its preceding newline in the signed
    // prefix. The order check guarantees that line follows a newline.
    const qsizetype signed_size = bytes.lastIndexOf(QByteArray("\n") + Signature_Key + "=") + 1;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    static_cast<unsigned long long>(signed_size),
                                    reinterpret_cast<const unsigned char*>(public_key.constData()))
        != 0)
        return Refused(Verdict::Text_Changed, Filled(T::Signature_Text_Changed, path, signer.Name, signer.Time), signer);

    // The text is the signer's: its image is the one the job names.
    std::string error;
    // The job is read only after the text is verified, so the image path it names is the signer's.
    const std::optional<Production_Job> job = Read_Job(path, error);
    if (!job)
        return Refused(Verdict::Damaged, error, signer);
    const QByteArray signed_hash = Field(*fields, Image_Key);
    // A named image must hash to the signed value. A job naming none must have been signed with
    // the no-image word.
    if (!job->Image.empty()) {
        const std::optional<QByteArray> hash = File_Sha256(job->Image);
        if (!hash)
            return Refused(Verdict::Image_Changed, Filled(T::Signature_Image_Unreadable, job->Image, path), signer);
        if (*hash != signed_hash)
            return Refused(Verdict::Image_Changed,
                           Filled(T::Signature_Image_Changed, job->Image, signer.Name, path, signer.Time), signer);
    } else if (signed_hash != No_Image) {
        return damaged("it covers an image the job does not name");
    }
    Job_Signature_Check check;
    check.What = Verdict::Good;
    check.Signer = signer;
    return check;
}

bool Signature_Allows(const Job_Signature_Check& check, bool signed_only)
{
    // Damaged, Text_Changed, Image_Changed and Untrusted never run. Unsigned runs only when the
    // line does not demand signatures.
    return check.What == Job_Signature_Check::Verdict::Good
           || (check.What == Job_Signature_Check::Verdict::Unsigned && !signed_only);
}

} // namespace kvd
