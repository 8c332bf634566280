// The log's ledger: counters and the numbers they hand out, chips begun and ended, spoiled
// numbers, the chips a dead run left unfinished, and the ends a station's journal kept.
#include "log_internals.h"

#include "chip_journal.h"
#include "production_text_fill.h"
#include "production_texts.h"

#include <QFile>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <limits>

#include <fcntl.h>

namespace kvd {

namespace {

// This process among every one that ever ran on the station, for the chips' rows: its id
// comes round again after it ends, this does not.
const QString& Process_Run()
{
    static const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return run;
}

// A lock of the byte at a chip's id in the chip-locks file. Locks of the open file, not of
// the process: closing another descriptor of the file (another board's log in the same
// process) leaves them held, and a lock of another board's descriptor is seen as another's.
bool Chip_Lock(int file, int64_t chip_id, short type, int command, flock& lock)
{
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(chip_id);
    lock.l_len = 1;
    return fcntl(file, command, &lock) == 0;
}

// The field's numbers at and above next.
uint64_t Numbers_Left(const Serial_Field& field, uint64_t next)
{
    const uint64_t largest = Largest_Serial(field);
    return next > largest ? 0 : largest - next + 1;
}

// Whether fewer than 1% of the field's numbers remain at and above next, or fewer than 10
// in a small field: the operator hears of it while a new range can still be planned.
bool Nearly_Spent(const Serial_Field& field, uint64_t next)
{
    const uint64_t all = Largest_Serial(field) + 1; // at most 2^63: it fits
    return Numbers_Left(field, next) < std::max<uint64_t>(10, all / 100 + (all % 100 != 0));
}

std::string Low_Note(const Counter_Key& key, uint64_t next)
{
    return Filled(Production_Texts::Counter_Low, Counter_Text(key.Name), QString::number(next),
                  QString::number(Largest_Serial(key.Field)));
}

} // namespace

std::string Cause_Word(Chip_Cause cause)
{
    switch (cause) {
    case Chip_Cause::Chip: return "chip";
    case Chip_Cause::Stopped: return "stopped";
    case Chip_Cause::Board: return "board";
    case Chip_Cause::Log: return "log";
    }
    return "chip";
}

std::optional<Chip_Cause> Parse_Cause(const std::string& word)
{
    for (Chip_Cause cause : {Chip_Cause::Chip, Chip_Cause::Stopped, Chip_Cause::Board, Chip_Cause::Log})
        if (Cause_Word(cause) == word)
            return cause;
    return std::nullopt;
}

std::string Counter_Text(const std::string& name)
{
    return name.empty() ? Production_Texts::Counter_Of_Log : Filled(Production_Texts::Counter_Named, name);
}

// chip holds the row's id, counter_id and serial, in that order.
bool Production_Log::Spoil(const QSqlQuery& chip, const std::string& when)
{
    if (chip.value(2).isNull())
        return true;
    QSqlQuery spoil(Db->Db);
    // A journal's chip may end as failed after a start took it for unfinished and spoiled it.
    spoil.prepare("INSERT INTO spoiled_numbers (counter_id, number, chip_id, spoiled) VALUES (?, ?, ?, ?)"
                  " ON CONFLICT (counter_id, number) DO NOTHING");
    spoil.addBindValue(chip.value(1).toLongLong());
    spoil.addBindValue(chip.value(2).toLongLong());
    spoil.addBindValue(chip.value(0).toLongLong());
    spoil.addBindValue(QString::fromStdString(when));
    return spoil.exec() || Fail(spoil);
}

// A chip's row in the trail, from chip's id, counter_id, serial, port and operator, in that
// order: how it ended (status) and in words, its serial number among them (text).
Trail_Row Production_Log::Chip_Trail_Row(const QSqlQuery& chip, const char* status, const std::string& text) const
{
    Trail_Row row = Trail_Row_Of({"chip", Filled(Production_Texts::Trail_Chip, chip.value(0).toLongLong(),
                                                 chip.value(3).toString(), text),
                                  chip.value(3).toString().toStdString(), chip.value(4).toString().toStdString(), "",
                                  Chip_Status::Running, status});
    row.Chip = std::to_string(chip.value(0).toLongLong());
    return row;
}

// A chip is unfinished when the run that began it has ended without it. That run held a
// lock on the chip's id while the chip ran, which goes when its process does, however it
// ends and whichever station, container or boot it ran in: in PostgreSQL an advisory lock
// that the server drops with the session; in SQLite a lock of the chip-locks file beside
// the log, which the kernel drops with the process and every process sharing the file
// system sees. A process id is no sign of life: another namespace does not see it, and
// after a reboot another process has it.
bool Production_Log::Mark_Unfinished()
{
    if (!Begin())
        return false;
    QSqlQuery running(Db->Db);
    running.prepare("SELECT id, counter_id, serial, port, \"operator\" FROM chips WHERE status = ?");
    running.addBindValue(QString(Chip_Status::Running));
    if (!running.exec())
        return Fail(running);
    const std::string when = Now().toStdString();
    std::vector<qint64> taken_locks;
    while (running.next()) {
        const qint64 id = running.value(0).toLongLong();
        if (Db->Postgres) {
            QSqlQuery lock(Db->Db);
            if (!Exec_Lock(lock, "SELECT pg_try_advisory_lock(?)", id) || !lock.next())
                return Fail(lock);
            if (!lock.value(0).toBool())
                continue;
            taken_locks.push_back(id);
        } else {
            flock held;
            if (!Chip_Lock(Db->Chip_Locks, id, F_WRLCK, F_OFD_GETLK, held))
                return Fail(Lock_Fault(Db->Shown));
            if (held.l_type != F_UNLCK)
                continue;
        }
        // The chip may have ended between the look and the lock: then the row is no longer running.
        QSqlQuery mark(Db->Db);
        mark.prepare("UPDATE chips SET status = ? WHERE id = ? AND status = ?");
        mark.addBindValue(QString(Chip_Status::Unfinished));
        mark.addBindValue(id);
        mark.addBindValue(QString(Chip_Status::Running));
        if (!mark.exec())
            return Fail(mark);
        if (mark.numRowsAffected() != 1)
            continue;
        if (!Spoil(running, when) || !Spend_Records(id))
            return false;
        Trail_Row trail = Chip_Trail_Row(running, Chip_Status::Unfinished, Production_Texts::Chip_Unfinished);
        if (!Append_Trail(trail))
            return false;
        ++Unfinished;
    }
    running.finish();
    if (!Commit())
        return false;
    for (qint64 id : taken_locks) {
        QSqlQuery unlock(Db->Db);
        if (!Exec_Lock(unlock, "SELECT pg_advisory_unlock(?)", id))
            return Fail(unlock);
    }
    return true;
}

// A running chip's lock: taken (hold) before the chip's row is committed, so that no start
// sees the row without it, and given up once its end is.
bool Production_Log::Hold_Chip(int64_t chip_id, bool hold)
{
    if (Db->Postgres) {
        QSqlQuery query(Db->Db);
        return Exec_Lock(query, hold ? "SELECT pg_advisory_lock(?)" : "SELECT pg_advisory_unlock(?)", chip_id)
               || Fail(query);
    }
    flock lock;
    return Chip_Lock(Db->Chip_Locks, chip_id, hold ? F_RDLCK : F_UNLCK, F_OFD_SETLK, lock) || Fail(Lock_Fault(Db->Shown));
}

std::optional<Serial_Counter> Production_Log::Open_Counter(const Counter_Key& key, std::optional<uint64_t> start,
                                                           Counter_Start rule, uint64_t step,
                                                           std::vector<std::string>& notes)
{
    if (const std::string problem = Check_Serial_Number(key.Field, start.value_or(1)); !problem.empty()) {
        Refuse_Request(problem);
        return std::nullopt;
    }
    const auto fail = [&](const QSqlQuery& query) {
        Fail(query);
        return std::nullopt;
    };
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    if (!Begin())
        return std::nullopt;
    QSqlQuery query(Db->Db);
    query.prepare("INSERT INTO counters (name, space, next_number) VALUES (?, '', ?) ON CONFLICT (name, space) DO NOTHING");
    query.addBindValue(QString::fromStdString(key.Name));
    query.addBindValue(qlonglong(start.value_or(1)));
    if (!query.exec())
        return fail(query);
    const bool created = query.numRowsAffected() == 1;
    query.prepare("SELECT id, next_number FROM counters WHERE name = ? AND space = ''");
    query.addBindValue(QString::fromStdString(key.Name));
    if (!query.exec() || !query.next())
        return fail(query);
    const Serial_Counter counter{query.value(0).toLongLong(), key, step};
    uint64_t next = uint64_t(query.value(1).toLongLong());
    query.finish();
    std::vector<std::string> said;
    if (start && !created && *start != next) {
        const std::string start_text = std::to_string(*start);
        if (rule == Counter_Start::Seed) {
            said.push_back(Filled(Production_Texts::Serial_Start_Ignored, start_text, Counter_Text(key.Name), next));
        } else {
            // Moved only from where it stands, should another station have taken a number meanwhile.
            if (*start > next) {
                query.prepare("UPDATE counters SET next_number = ? WHERE id = ? AND next_number = ?");
                query.addBindValue(qlonglong(*start));
                query.addBindValue(qlonglong(counter.Id));
                query.addBindValue(qlonglong(next));
                if (!query.exec())
                    return fail(query);
            }
            if (*start < next || query.numRowsAffected() != 1) {
                Refuse_Request(Filled(Production_Texts::Serial_Start_Back, start_text, Counter_Text(key.Name), next));
                return std::nullopt;
            }
            said.push_back(Filled(Production_Texts::Counter_Moved, Counter_Text(key.Name), next, start_text));
            Trail_Row moved = Trail_Row_Of({"counter_moved", said.back(), "", "", "", std::to_string(next), start_text});
            if (!Append_Trail(moved))
                return std::nullopt;
            next = *start;
        }
    }
    if (Numbers_Left(key.Field, next) == 0) {
        Roll_Back(Filled(Production_Texts::Counter_Exhausted, Counter_Text(key.Name), Largest_Serial(key.Field)));
        return std::nullopt;
    }
    if (Nearly_Spent(key.Field, next))
        said.push_back(Low_Note(key, next));
    if (!Commit())
        return std::nullopt;
    notes.insert(notes.end(), said.begin(), said.end());
    return counter;
}

bool Production_Log::Counter_Next(const Counter_Key& key, std::optional<uint64_t>& next)
{
    next.reset();
    if (Version < 2) // a log whose counters were kept by job: its spaces begin when it is brought up to date
        return true;
    // The highest of the name's counters that still hand numbers out: the one counter of a
    // log brought up to date, the one its upgrade makes of an older log's several.
    const bool read = Select("SELECT max(next_number) FROM counters WHERE name = ? AND next_number < ?",
                             {QString::fromStdString(key.Name), Spent_Counter},
                             [&](const QSqlQuery& row) {
                                 if (!row.value(0).isNull())
                                     next = uint64_t(row.value(0).toLongLong());
                             });
    if (!read)
        next.reset();
    return read;
}

std::optional<Begun_Chip> Production_Log::Begin_Chip(const Chip_Start& chip, const Serial_Counter* counter)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    const QDateTime started = Now_Time();
    if (!Begin())
        return std::nullopt;
    Begun_Chip begun;
    QSqlQuery query(Db->Db);
    if (counter) {
        const Serial_Field& field = counter->Key.Field;
        const qlonglong largest = qlonglong(Largest_Serial(field));
        // The counter's next number must fit its column too: past that SQLite would store an
        // inexact real and PostgreSQL fail the statement.
        const qlonglong last = std::min(largest, std::numeric_limits<qlonglong>::max() - qlonglong(counter->Step));
        query.prepare("UPDATE counters SET next_number = next_number + ? WHERE id = ? AND next_number <= ?"
                      " RETURNING next_number");
        query.addBindValue(qlonglong(counter->Step));
        query.addBindValue(qlonglong(counter->Id));
        query.addBindValue(last);
        if (!query.exec()) {
            Fail(query);
            return std::nullopt;
        }
        if (!query.next()) {
            query.finish();
            Roll_Back(Filled(Production_Texts::Counter_Exhausted, Counter_Text(counter->Key.Name), largest));
            return std::nullopt;
        }
        const uint64_t next = uint64_t(query.value(0).toLongLong());
        begun.Serial = next - counter->Step;
        query.finish();
        // The one chip whose number crosses the mark says so, on whichever station it is.
        if (Nearly_Spent(field, next) && !Nearly_Spent(field, *begun.Serial))
            begun.Note = Low_Note(counter->Key, next);
    }
    query.prepare("INSERT INTO chips (job, started, station, process, run, port, part, image_file, image_crc,"
                  " image_override, counter_id, serial, status, \"operator\")"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    query.addBindValue(QString::fromStdString(chip.Job));
    query.addBindValue(Log_Time_Text(started));
    query.addBindValue(Station_Name());
    query.addBindValue(qlonglong(getpid()));
    query.addBindValue(Process_Run());
    query.addBindValue(QString::fromStdString(chip.Port));
    query.addBindValue(QString::fromStdString(chip.Part));
    query.addBindValue(QString::fromStdString(chip.Image_File));
    query.addBindValue(qlonglong(chip.Image_Crc));
    query.addBindValue(chip.Image_Override ? 1 : 0);
    query.addBindValue(counter ? QVariant(qlonglong(counter->Id)) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(begun.Serial ? QVariant(qlonglong(*begun.Serial)) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(QString(Chip_Status::Running));
    query.addBindValue(chip.Operator.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(chip.Operator));
    if (!query.exec() || !query.next()) {
        Fail(query);
        return std::nullopt;
    }
    begun.Id = query.value(0).toLongLong();
    query.finish();
    if (!Take_Records(begun.Id, chip, begun.Serial, started, begun) || !Hold_Chip(begun.Id, true) || !Commit())
        return std::nullopt;
    Serials[begun.Id] = begun.Serial;
    if (std::any_of(chip.Fields.begin(), chip.Fields.end(),
                    [](const Chip_Field& field) { return field.Source == Field_Source::List; }))
        Took_Records.insert(begun.Id);
    return begun;
}

bool Production_Log::End_Chip(int64_t chip_id, const Chip_End& end)
{
    const Server_Watch::Call watched(Db->Watch.get(), Db->Db);
    Kept_Note.clear();
    Given_Back.clear();
    const Kept_Chip chip{chip_id, Serials[chip_id], Process_Run().toStdString(), Now().toStdString(), end};
    Serials.erase(chip_id);
    // A chip that passed keeps its records as they were given; one that did not settles them.
    const bool settle = Took_Records.erase(chip_id) && !end.Passed;
    bool found = false;
    if (!Write_End(chip, false, settle, found)) {
        std::string why;
        const std::string file = Keep_Chip(Db->Shown, chip, why);
        Kept_Note = file.empty() ? Filled(Production_Texts::Journal_Unwritable, Chip_Id_Text(chip), Chip_End_Text(chip), why)
                                 : Filled(Production_Texts::Journal_Kept, Chip_Id_Text(chip), Chip_End_Text(chip), file);
        return false;
    }
    if (!found)
        return Fail(Filled(Production_Texts::Chip_Not_In_Log, chip_id));
    return Hold_Chip(chip_id, false);
}

// The end goes over a row still running, or one a start took for unfinished (its process
// gone before the end could be written): a chip that passed then takes its number back
// from the spoiled ones. A row that has its end already keeps it. found: the chip's row
// exists, its number begun by the chip's run (in a log begun since at the same place, that
// number is another chip's).
bool Production_Log::Write_End(const Kept_Chip& chip, bool durable, bool settle, bool& found)
{
    if (!Begin(durable))
        return false;
    const Chip_End& end = chip.End;
    QSqlQuery query(Db->Db);
    query.prepare("UPDATE chips SET ended = ?, status = ?, failing_operation = ?, failure_detail = ?, exit_code = ?,"
                  " signature = ?, cause = ? WHERE id = ? AND run = ? AND status IN (?, ?) RETURNING id, counter_id, serial,"
                  " port, \"operator\"");
    query.addBindValue(QString::fromStdString(chip.Ended));
    query.addBindValue(QString(end.Passed ? Chip_Status::Passed : Chip_Status::Failed));
    query.addBindValue(QString::fromStdString(end.Failing_Operation));
    query.addBindValue(QString::fromStdString(end.Failure_Detail));
    query.addBindValue(end.Exit_Code);
    query.addBindValue(end.Signature.empty() ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(end.Signature));
    query.addBindValue(end.Passed ? QVariant(QMetaType(QMetaType::QString)) : QString::fromStdString(Cause_Word(end.Cause)));
    query.addBindValue(qlonglong(chip.Chip_Id));
    query.addBindValue(QString::fromStdString(chip.Run));
    query.addBindValue(QString(Chip_Status::Running));
    query.addBindValue(QString(Chip_Status::Unfinished));
    if (!query.exec())
        return Fail(query);
    if (!query.next()) {
        query.prepare("SELECT count(*) FROM chips WHERE id = ? AND run = ?");
        query.addBindValue(qlonglong(chip.Chip_Id));
        query.addBindValue(QString::fromStdString(chip.Run));
        if (!query.exec() || !query.next())
            return Fail(query);
        found = query.value(0).toInt() > 0;
        query.finish();
        return Commit();
    }
    found = true;
    if (!end.Passed && !Spoil(query, chip.Ended))
        return false;
    Trail_Row trail = Chip_Trail_Row(query, end.Passed ? Chip_Status::Passed : Chip_Status::Failed,
                                     Chip_End_Text(chip) + (end.Passed ? "" : ": " + end.Failing_Operation + ": " + end.Failure_Detail));
    query.finish();
    if (settle && !Settle_Records(chip.Chip_Id, end))
        return false;
    if (end.Passed) {
        query.prepare("DELETE FROM spoiled_numbers WHERE chip_id = ?");
        query.addBindValue(qlonglong(chip.Chip_Id));
        if (!query.exec())
            return Fail(query);
    }
    int position = 0;
    for (const Operation_Result& operation : end.Operations) {
        query.prepare("INSERT INTO chip_operations (chip_id, position, operation, result) VALUES (?, ?, ?, ?)");
        query.addBindValue(qlonglong(chip.Chip_Id));
        query.addBindValue(++position);
        query.addBindValue(QString::fromStdString(operation.Operation));
        query.addBindValue(QString::fromStdString(operation.Result));
        if (!query.exec())
            return Fail(query);
    }
    return Append_Trail(trail) && Commit();
}

// Each kept chip and line event durably in the log before its file goes: a start cut short
// writes it again next time, over nothing, as its row has its end (or the event is there) by then.
bool Production_Log::Write_Journal(std::vector<std::string>& said)
{
    for (const Journal_Entry& entry : Journal_Of(Db->Shown)) {
        const std::string file = entry.File.toStdString();
        if (!entry.Chip) {
            said.push_back(Filled(Production_Texts::Journal_Unreadable, file));
            continue;
        }
        const Kept_Chip& chip = *entry.Chip;
        bool found = false;
        if (!Write_End(chip, true, true, found))
            return false;
        if (!found) {
            said.push_back(Filled(Production_Texts::Log_Fault, Db->Shown,
                                  Filled(Production_Texts::Journal_Not_In_Log, Chip_Id_Text(chip), file)));
            continue;
        }
        QFile::remove(entry.File);
        said.push_back(Filled(Production_Texts::Log_Fault, Db->Shown,
                              Filled(Production_Texts::Journal_Written, Chip_Id_Text(chip), Chip_End_Text(chip), file,
                                     chip.Ended)));
    }
    for (const Journal_Event& entry : Events_Kept(Db->Shown)) {
        const std::string file = entry.File.toStdString();
        if (!entry.Event) {
            said.push_back(Filled(Production_Texts::Journal_Unreadable, file));
            continue;
        }
        if (!Write_Line_Event(*entry.Event, true))
            return false;
        QFile::remove(entry.File);
        said.push_back(Filled(Production_Texts::Log_Fault, Db->Shown,
                              Filled(Production_Texts::Event_Written, entry.Event->Event.Text, file, entry.Event->Time)));
    }
    return true;
}

} // namespace kvd
