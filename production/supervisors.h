// A line's supervisors: a file of badge numbers, names and PIN hashes (libsodium's
// crypto_pwhash_str, Argon2id: never a PIN in the clear), and the check of a badge and PIN
// that Station asks before an act that changes what the line does, with a badge locked
// for a while after wrong PINs in a row.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

struct Supervisor {
    std::string Badge, Name;
    std::string Pin_Hash; // crypto_pwhash_str's text: the algorithm, its costs, the salt and the hash
};

// Overwrites a secret (a PIN) in memory and empties it.
void Wipe_Secret(std::string& secret);

// The shortest PIN a supervisor may have: a PIN's hash can be tried against every PIN of
// its length by anyone who reads the file, so a short one would not hold for long.
constexpr int Shortest_Pin = 6;

// The supervisors in path; none when the file is not there, nothing and why when it cannot
// be read.
std::optional<std::vector<Supervisor>> Read_Supervisors(const std::string& path, std::string& error);
// Adds the badge (or gives it a new name and PIN) in the file at path, made when missing,
// written whole or not at all. "" or why not; the PIN is wiped from memory once hashed.
std::string Add_Supervisor(const std::string& path, const std::string& badge, const std::string& name, std::string& pin);

// What a badge and PIN were answered.
struct Supervisor_Answer {
    enum class Kind { Approved, Unknown_Badge, Wrong_Pin, Locked, Unreadable };
    Kind What = Kind::Unknown_Badge;
    std::string Badge, Name; // Name: the supervisor's, once the badge is known
    std::string Text;        // why not, in plain words; "" when approved
    long long Locked_Seconds = 0; // Locked: how long the badge stays locked
    bool Approved() const { return What == Kind::Approved; }
};

// Checks badges and PINs against the supervisors file, read at each check, and keeps the
// wrong PINs in a row of each badge: five lock it for a minute, whatever PIN comes then.
class Supervisor_Check {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Wrong_Pins_To_Lock = 5;
    static constexpr std::chrono::seconds Lock_Time{60};

    // now: the time, for a test that plays a minute; the steady clock when none.
    explicit Supervisor_Check(std::string path, std::function<Clock::time_point()> now = {});

    // Whether the line names supervisors: the file is there.
    bool Named() const;
    const std::string& File() const { return Path; }
    // The PIN is wiped from memory once checked.
    Supervisor_Answer Check(const std::string& badge, std::string& pin);

private:
    struct Tries {
        int Wrong = 0;
        Clock::time_point Locked_Until{};
    };
    std::string Path;
    std::function<Clock::time_point()> Now;
    std::map<std::string, Tries> Badges;
};

} // namespace kvd
