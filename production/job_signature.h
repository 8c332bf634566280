// Jobs an engineer signs: an Ed25519 key pair (libsodium), the signature a job file carries
// as its last group, and the check a line makes before a port opens. The signature covers
// every byte of the file before its signature line (the job's text, the signer's key and
// name, the time and the SHA-256 of the image's bytes), so a job file stays one file that
// a person reads and QSettings reads.
#pragma once
#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace kvd {

// What a line trusts, from the system's configuration folder (/etc/kvd738, or
// $KVD738_SYSTEM_DIR where a test or an installation elsewhere keeps it): the folder of
// trusted public keys (trusted-keys/ in it, or the folder --trusted-keys names) and the
// supervisors file beside it.
std::string System_Folder();
struct Line_Trust {
    std::string Trusted_Keys; // a line runs signed jobs only while this folder is there
    std::string Supervisors;  // a line asks supervisors for its acts while this file is there
};
// The system's: its folder's trusted-keys/ and supervisors, or keys_folder when given.
Line_Trust System_Trust(const std::string& keys_folder = {});
bool Signed_Only(const Line_Trust& trust);

// Makes an engineer's key pair: the secret key in path, readable and writable by its owner
// only from the moment the file is made, and the public key in path.pub, both with name.
// Neither file may be there already. "" and the key's ID, or why not. The secret key is
// never printed.
std::string Make_Key_Pair(const std::string& path, const std::string& name, std::string& key_id);

struct Trusted_Key {
    std::string Name;
    QByteArray Public; // 32 bytes
    std::string File;
};
// The public keys (*.pub) in folder; nothing and why when the folder or a key cannot be read.
std::optional<std::vector<Trusted_Key>> Read_Trusted_Keys(const std::string& folder, std::string& error);

// Who signed a job and when, as the job panel and the trail show it.
struct Job_Signer {
    std::string Name;   // the trusted key's name; without trusted keys the name the signature gives
    std::string Key_Id; // the first 16 hex digits of the public key's SHA-256
    std::string Time;   // UTC, ISO 8601
    bool Trusted = false;
};
std::string Signer_Text(const Job_Signer& signer);
// When it was signed, in the station's local time.
std::string Signed_Time_Text(const Job_Signer& signer);

struct Job_Signature_Check {
    enum class Verdict { Unsigned, Good, Damaged, Text_Changed, Image_Changed, Untrusted };
    Verdict What = Verdict::Unsigned;
    std::optional<Job_Signer> Signer;
    std::string Reason; // why a job is refused: every verdict but Good, and Unsigned under trust
};
// The job file at path and its image as they stand. trusted: the line's keys, or nothing
// when the line has none (a signature is then checked against the key it names).
Job_Signature_Check Check_Job_Signature(const std::string& path, const std::vector<Trusted_Key>* trusted,
                                    const std::string& keys_folder = {});
// Whether a job so checked may run: Good always; Unsigned only without trusted keys.
bool Signature_Allows(const Job_Signature_Check& check, bool signed_only);

// The job's text as signed: the file's bytes before its [signature] group (all of them
// when it has none).
QByteArray Unsigned_Text(const QByteArray& file);
// job_text with a [signature] group appended, signed with the secret key in key_file over
// the text and the SHA-256 of image's bytes (image "" when the job names none); nothing
// and why not in error.
std::optional<QByteArray> Signed_Text(const QByteArray& job_text, const std::string& image, const std::string& key_file,
                                      std::string& error);

} // namespace kvd
