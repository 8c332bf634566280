// Signed jobs through kvd738 against kvd738-sim: an engineer's key made and kept to its
// owner, a job signed as it is saved or afterwards, and a line that trusts some keys
// refusing every job it should, with its reason, before anything reaches the board.
#include "cli_process.h"
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace kvd {
namespace {

using test::Fixture;

const char* const Part = "AT24LC02B";

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A board on COM1, an engineer's key the line trusts and a stranger's it does not, and an
// image to program.
struct Signing_Bench {
    Signing_Bench()
    {
        EXPECT_TRUE(QFile::copy(Fixture("blink_avr.hex"), Image));
        EXPECT_TRUE(QDir().mkpath(Trusted));
        for (const auto& [key, name] : {std::pair{Engineer, "Ann Engineer"}, std::pair{Stranger, "Someone Else"}}) {
            const test::Cli_Run made = Run({"key", "new", key, "--name", name});
            EXPECT_EQ(made.Code, 0) << made;
        }
        EXPECT_TRUE(QFile::copy(Engineer + ".pub", Trusted + "/ann.pub"));
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    test::Cli_Run Run(const QStringList& arguments) const { return test::Run_Cli(arguments, Dir.path()); }
    // The job saved from a command line that writes and verifies the image, signed with key.
    test::Cli_Run Save(const QString& job, const QString& key) const
    {
        QStringList arguments{"-p", Part, "-P", "COM1", "write", Image, "verify", Image, "--save-job", job};
        if (!key.isEmpty())
            arguments << "--key" << key;
        return Run(arguments);
    }

    QTemporaryDir Dir;
    test::Sim_Process Sim{{"--chip", Part}, 1, Dir.path()};
    QString Image = Path("app.hex"), Trusted = Path("trusted-keys"), Engineer = Path("ann.key"),
            Stranger = Path("someone.key");
};

TEST(Cli_Trust, A_Key_Pair_Keeps_Its_Secret_To_Its_Owner_And_Never_Prints_It)
{
    QTemporaryDir dir;
    const QString key = dir.filePath("eng.key");
    // A permissive umask: the secret is its owner's from the moment the file is made.
    test::Cli_Process maker({"key", "new", key, "--name", "Ann Engineer"}, {}, [] { umask(0); });
    const test::Cli_Run made = maker.Finish();
    ASSERT_EQ(made.Code, 0) << made;
    struct stat secret {};
    ASSERT_EQ(stat(QFile::encodeName(key).constData(), &secret), 0);
    EXPECT_EQ(secret.st_mode & 0777, 0600u);
    EXPECT_TRUE(made.Out.contains("Ann Engineer")) << made;
    EXPECT_TRUE(made.Out.contains(key + ".pub")) << made;

    QByteArray secret_value;
    for (const QByteArray& line : Read(key).split('\n'))
        if (line.startsWith("secret_key="))
            secret_value = line.mid(11);
    ASSERT_EQ(QByteArray::fromBase64(secret_value).size(), 64);
    EXPECT_FALSE(Read(key + ".pub").contains(secret_value));

    // Everything that reads the key says what it did, and never what the key is.
    const QString job = dir.filePath("line.job");
    QFile::copy(Fixture("blink_avr.hex"), dir.filePath("app.hex"));
    std::vector<test::Cli_Run> runs{
        test::Run_Cli({"-p", Part, "-P", "COM1", "write", dir.filePath("app.hex"), "--save-job", job, "--key", key}),
        test::Run_Cli({"sign", job, "--key", key}),
        test::Run_Cli({"key", "new", key, "--name", "Ann Again"}),
    };
    for (const test::Cli_Run& run : runs) {
        EXPECT_FALSE(run.Out.toUtf8().contains(secret_value) || run.Err.toUtf8().contains(secret_value)) << run;
        EXPECT_FALSE(run.Out.toUtf8().contains(secret_value.left(16)) || run.Err.toUtf8().contains(secret_value.left(16)))
            << run;
    }
    EXPECT_EQ(runs[0].Code, 0) << runs[0];
    EXPECT_TRUE(runs[0].Out.contains("signed by Ann Engineer")) << runs[0];
    EXPECT_EQ(runs[1].Code, 0) << runs[1];
    // A key is never written over.
    EXPECT_EQ(runs[2].Code, 2) << runs[2];
    EXPECT_TRUE(runs[2].Err.contains("is there already")) << runs[2];
    EXPECT_TRUE(Read(key).contains(secret_value));

    // A secret that others may read is not used.
    QFile(key).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const test::Cli_Run exposed = test::Run_Cli({"sign", job, "--key", key});
    EXPECT_EQ(exposed.Code, 2) << exposed;
    EXPECT_TRUE(exposed.Err.contains("may be read by others")) << exposed;
}

TEST(Cli_Trust, A_Signed_Job_Runs_On_A_Line_That_Trusts_Its_Key)
{
    Signing_Bench bench;
    const QString job = bench.Path("line.job");
    const test::Cli_Run saved = bench.Save(job, bench.Engineer);
    ASSERT_EQ(saved.Code, 0) << saved;
    EXPECT_TRUE(Read(job).contains("\n[signature]\nkey=Ann Engineer\n")) << Read(job).toStdString();

    const test::Cli_Run run = bench.Run({"--job", job, "--trusted-keys", bench.Trusted});
    EXPECT_EQ(run.Code, 0) << run;
    EXPECT_TRUE(run.Out.contains("verify: ok")) << run;
}

// Each way a job can fail a line that runs signed jobs only: refused with its own reason
// before a port opens, the board sent nothing.
TEST(Cli_Trust, A_Line_Of_Signed_Jobs_Refuses_Each_Job_It_Cannot_Trust_Before_A_Port_Opens)
{
    struct Case {
        const char* What;
        std::function<void(Signing_Bench&, const QString& job)> Spoil;
        QStringList More; // on the run's command line
        const char* Reason;
    };
    const std::vector<Case> cases{
        {"a byte of the job changed",
         [](Signing_Bench&, const QString& job) {
             QByteArray text = Read(job);
             text.replace("ports=COM1", "ports=COM2");
             Write(job, text);
         },
         {}, "has changed since Ann Engineer signed it"},
        {"a byte of the image changed, its CRC-32 with it",
         [](Signing_Bench& bench, const QString&) {
             QByteArray image = Read(bench.Image);
             image.replace(":00000001FF", ":0100000000FF\n:00000001FF");
             Write(bench.Image, image);
         },
         {}, "has changed since Ann Engineer signed job file"},
        {"signed by a key the line does not trust",
         [](Signing_Bench& bench, const QString& job) {
             const test::Cli_Run signed_again = bench.Run({"sign", job, "--key", bench.Stranger});
             ASSERT_EQ(signed_again.Code, 0) << signed_again;
         },
         {}, "is signed by Someone Else"},
        {"its signature removed",
         [](Signing_Bench&, const QString& job) {
             QByteArray text = Read(job);
             Write(job, text.left(text.indexOf("[signature]")));
         },
         {}, "is not signed: this line runs signed jobs only"},
        {"an image override on the command line",
         [](Signing_Bench& bench, const QString&) { QFile::copy(bench.Image, bench.Path("other.hex")); },
         {"write", "other.hex", "--image-override"}, "is refused: this line runs signed jobs only"},
        {"a serial field on the command line", [](Signing_Bench&, const QString&) {},
         {"--serial", "0x80:4", "--log", "line.db"}, "--serial is refused: this line runs signed jobs only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Signing_Bench bench;
        const QString job = bench.Path("line.job");
        ASSERT_EQ(bench.Save(job, bench.Engineer).Code, 0);
        c.Spoil(bench, job);
        QStringList arguments{"--job", job, "--trusted-keys", bench.Trusted};
        for (const QString& more : c.More)
            arguments << (more.endsWith(".hex") || more.endsWith(".db") ? bench.Path(more) : more);
        const test::Cli_Run run = bench.Run(arguments);
        EXPECT_EQ(run.Code, 2) << run;
        EXPECT_TRUE(run.Err.contains(c.Reason)) << run;
        EXPECT_EQ(bench.Sim.Lines_Received(), QStringList()) << "nothing reaches the board";
    }
}

// kvd738 station takes the line's trusted keys as kvd738 --job does: an unsigned job is
// refused with its reason before the control port answers or a board is asked; a signed one
// is served.
TEST(Cli_Trust, A_Headless_Station_Under_Signed_Jobs_Refuses_An_Unsigned_Job_And_Serves_A_Signed_One)
{
    Signing_Bench bench;
    const QString plain = bench.Path("plain.job"), signed_job = bench.Path("signed.job");
    ASSERT_EQ(bench.Save(plain, {}).Code, 0);
    ASSERT_EQ(bench.Save(signed_job, bench.Engineer).Code, 0);
    const QString control = "unix:" + bench.Path("line.control");

    const test::Cli_Run refused = bench.Run({"station", plain, "--control", control, "--trusted-keys", bench.Trusted});
    EXPECT_EQ(refused.Code, 2) << refused;
    EXPECT_TRUE(refused.Err.contains("plain.job is not signed: this line runs signed jobs only")) << refused;
    EXPECT_EQ(bench.Sim.Lines_Received(), QStringList()) << "nothing reaches the board";

    test::Cli_Process station({"station", signed_job, "--control", control, "--trusted-keys", bench.Trusted},
                              bench.Dir.path());
    QDeadlineTimer deadline(30000);
    while (bench.Sim.Lines_Received().isEmpty() && !deadline.hasExpired())
        station.Process.waitForReadyRead(100);
    EXPECT_FALSE(bench.Sim.Lines_Received().isEmpty()) << "the signed job's board is asked";
    station.Process.terminate();
    const test::Cli_Run served = station.Finish();
    EXPECT_EQ(served.Code, 130) << served;
    EXPECT_TRUE(served.Out.contains("signed.job: a station driven through its control port")) << served;
}

// Without trusted keys nothing changes for a job not signed; a signature is still checked.
TEST(Cli_Trust, Without_Trusted_Keys_An_Unsigned_Job_Runs_And_A_Broken_Signature_Is_Refused)
{
    Signing_Bench bench;
    const QString plain = bench.Path("plain.job"), signed_job = bench.Path("signed.job");
    ASSERT_EQ(bench.Save(plain, {}).Code, 0);
    ASSERT_EQ(bench.Save(signed_job, bench.Engineer).Code, 0);
    const test::Cli_Run unsigned_run = bench.Run({"--job", plain});
    EXPECT_EQ(unsigned_run.Code, 0) << unsigned_run;

    QByteArray text = Read(signed_job);
    text.replace("verify ", "verify  ");
    Write(signed_job, text);
    const int sent = int(bench.Sim.Lines_Received().size());
    const test::Cli_Run changed = bench.Run({"--job", signed_job});
    EXPECT_EQ(changed.Code, 2) << changed;
    EXPECT_TRUE(changed.Err.contains("has changed since Ann Engineer signed it")) << changed;
    EXPECT_EQ(bench.Sim.Lines_Received().size(), sent);

    // A trusted keys' folder named but not there is a mistake, not a line without trust.
    const test::Cli_Run missing = bench.Run({"--job", plain, "--trusted-keys", bench.Path("no-such-folder")});
    EXPECT_EQ(missing.Code, 2) << missing;
    EXPECT_TRUE(missing.Err.contains("is not there")) << missing;
}

// The PIN is asked twice on standard input (without echo on a terminal) and only its hash
// reaches the supervisors' file in the system's folder.
TEST(Cli_Trust, Supervisor_Add_Keeps_The_Pins_Hash_And_Never_The_Pin)
{
    QTemporaryDir dir;
    test::Variable_Guard system("KVD738_SYSTEM_DIR", dir.path());
    const auto add = [](const QByteArray& typed) {
        test::Cli_Process process({"supervisor", "add", "4711", "--name", "Eve Supervisor"}, {});
        process.Process.write(typed);
        process.Process.closeWriteChannel();
        return process.Finish();
    };
    const test::Cli_Run added = add("246813\n246813\n");
    ASSERT_EQ(added.Code, 0) << added;
    EXPECT_TRUE(added.Out.contains("supervisor 4711 (Eve Supervisor) is in " + dir.filePath("supervisors"))) << added;
    const QByteArray file = Read(dir.filePath("supervisors"));
    EXPECT_TRUE(file.contains("4711\tEve Supervisor\t$argon2id$")) << file.toStdString();
    EXPECT_FALSE(file.contains("246813") || added.Out.contains("246813") || added.Err.contains("246813"));

    const test::Cli_Run differ = add("246813\n246814\n");
    EXPECT_EQ(differ.Code, 2) << differ;
    EXPECT_TRUE(differ.Err.contains("the two PINs differ")) << differ;
    EXPECT_EQ(Read(dir.filePath("supervisors")), file);
}

} // namespace
} // namespace kvd
