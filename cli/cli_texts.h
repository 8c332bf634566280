// What kvd738 says on the terminal, letter for letter: its help, its usage errors, its
// summary, rounds and prompt. A run's own words (result lines, why a board or a file
// failed) are the run's (Run_Texts); the board's and the windows' come from their subsystems.
#pragma once
#include <string>
#include <vector>

namespace kvd::Cli_Texts {

// Every text is a C++17 inline variable, so each has one definition shared by every file that
// includes this header. The program's name is written out in Try_Help and the help's examples
// rather than taken from Program.
inline const std::string Program = "kvd738";
// KVD738_VERSION must be defined when this header compiles, or no file that includes it builds.
inline const std::string Version = KVD738_VERSION; // the project's version, set in CMake
// Set_Up hands this text to setApplicationDescription, so it heads the generated help.
inline const std::string Description = "Programs, verifies and reads chips in KVD-738 boards from the command line.";

// The syntax shown for the positional operations in the usage line; Operations_Help describes them
// in the help's argument list.
inline const std::string Operations_Syntax = "[operation...]";
inline const std::string Operations_Help = "Operations, run in the order given (see below).";
// The number 27 is written into this text and into List_Parts_Help alike, so a change in the
// number of parts has to be made in both.
inline const std::string Part_Help = "The part in the board's socket: any of the 27 (--list-parts), in any case.";
// COM1 to COM8 is the same range that List_Ports_Help and Help_Tail give; any other name counts as
// a device path.
inline const std::string Port_Help = "A board's port: COM1 to COM8 or a device path. Repeat it for several boards.";
inline const std::string List_Parts_Help = "List the 27 parts with their families.";
// The adapter's kept number is the one that Number_Kept and Com_Table_Place explain in the listing
// itself.
inline const std::string List_Ports_Help =
    "List COM1 to COM8, the device each leads to, and which are there; an adapter keeps its number.";
inline const std::string Quiet_Help = "Print nothing but errors.";
// Verbose lines go to standard error, so standard output keeps one line per operation.
inline const std::string Verbose_Help = "Print every command line and reply with its time, on standard error.";
// The forms named here must match Cli_Options::Update's value name flash:OP:FILE[:F] and the -U
// section of Help_Tail.
inline const std::string Update_Help =
    "avrdude's form of write, verify and read, among the operations: flash:w:FILE, flash:v:FILE, flash:r:FILE, "
    "each with an optional :F (see below).";
// Erase takes no value; because its place among the operations matters, Apart asks for -e and -U
// to stand alone.
inline const std::string Erase_Help = "avrdude's form of erase, among the operations.";
inline const std::string Help_Help = "Show this help.";
inline const std::string Version_Help = "Show the version.";
// Each limit is the most a 64-bit value holds whole: 8 bytes, 16 hex digits and 19 decimal digits.
// 2^64−1 = 18446744073709551615 has 20 digits, and not every 20-digit number fits. The closing
// sentence ties --serial to --field ADDR:BYTES:FORM=serial.
inline const std::string Serial_Help =
    "Write a serial number into each chip's own copy of the image (never into the file): BYTES at ADDR (1 to 8; dec up to 19, hex up to 16), "
    "FORM le (default), be, bcd, dec or hex, or dec+luhn, dec+iso7064 or dec+gs1 (its last digit a check digit). "
    "Needs --log, which hands the numbers out. The short form of --field ADDR:BYTES:FORM=serial.";
// The forms are those of Serial_Help plus raw, which takes a list's value as hex bytes; the date
// sources are the ones that Help_Tail's Fields paragraph names.
inline const std::string Field_Help =
    "Write a value of the chip's own into each chip's copy of the image, repeatable: BYTES at ADDR in FORM (le, be, "
    "bcd, dec, hex, dec+luhn, dec+iso7064, dec+gs1, or raw: a list's value as hex bytes, colons or dashes allowed), "
    "from SOURCE: serial (the counter), list:NAME (the list's next free record) or date:YYWW, date:YYMMDD, "
    "date:YYDDD (the station's date at the chip's start, in bcd or dec). Needs --log, which records what each chip "
    "took.";
// One option serves three commands, so its help names each use in turn.
inline const std::string Name_Help =
    "list: the list's name; key new: the key's name (the engineer's name or ID); supervisor add: the supervisor's.";
inline const std::string Column_Help = "list import: the CSV's column that holds the values (by its header).";
// The 8 hex digits are 32 bits of the SHA-256, a fingerprint that a report can show without
// holding the value itself.
inline const std::string Secret_Help =
    "list import: the values are secret (keys, passwords): never printed, logged, shown or served; a chip's row "
    "keeps the record's line and the first 8 hex digits of its value's SHA-256.";
// The two rule words must match Cli_Options::Rule's value name and Bad_Rule; once is the default
// when --rule is absent.
inline const std::string Rule_Help =
    "list import: what a record given to a chip that fails becomes: once (never given again, the default) or "
    "again_if_unwritten (free again when nothing of it was written).";
// Line numbers count from 1, as Bad_Lines says, and several are joined with commas.
inline const std::string Line_Help = "list withdraw: the records' line numbers in their file.";
inline const std::string File_Help = "list withdraw: the file the lines are in, where the list has several.";
inline const std::string Reason_Help = "list withdraw: why the records are taken out of use.";
// A counter never moves back, so a number below the counter's next gives an error, not a reset; a
// job's serial_start never moves an existing counter.
inline const std::string Serial_Start_Help =
    "The next serial number: begins a new counter (1 when not given) or moves one that exists forward, with a note; "
    "a number below the counter's next is refused, as numbers never go back. A job's serial_start only begins a new "
    "counter.";
inline const std::string Serial_Step_Help = "What each chip adds to the serial number (1 when not given).";
// Without this option a serial field must lie on cells the image leaves FF, as Help_Tail's
// Production paragraph says.
inline const std::string Serial_Over_Help = "Let the serial field lie over data the image writes.";
// Counters are keyed by part and field place, so two jobs that write the same address and size
// share numbers unless one of them names its own counter.
inline const std::string Serial_Counter_Help =
    "Take the numbers from the counter NAME, a number space of its own, rather than from the part and field "
    "place's counter that every job, image and form of that place share.";
// The %20 and %3D are part of the URL shown, so this text must never pass through QString::arg,
// which would take %20 as a marker. The ellipsis is UTF-8, which QString::fromStdString reads as
// such.
inline const std::string Log_Help =
    "Record every chip in the production log: an SQLite FILE, or a PostgreSQL server at the URL "
    "postgresql://user@host[:port]/db (its password from PGPASSWORD or ~/.pgpass, never in the URL), "
    "libpq's time-outs after a ? when about 10 s each will not do (connect_timeout=S, "
    "options=-c%20statement_timeout%3DMS, keepalives_idle=S …).";
// Command-line options win over the job's; under report, --job picks the job whose chips are
// counted.
inline const std::string Job_Help =
    "Run the job in FILE; options on the command line override it. With report: the job whose chips to count.";
// The CRC-32 is written into the job, so a later --job run refuses an image that has changed.
inline const std::string Save_Job_Help =
    "Write this command line as a job to FILE (a new file or a job file, nothing else), the image's CRC-32 pinned, "
    "and end without opening a port.";
// Only Enter alone starts the next round; Next_Round is the prompt, and Not_An_Answer is the reply
// to anything else.
inline const std::string Repeat_Help =
    "Tray after tray: after each round the results and counts, then Enter programs the next round; q, quit or the "
    "end of input stops; any other answer is asked again.";
// Without --image-override a different image is refused with Not_The_Job_Image; with it,
// Image_Overridden is the note given.
inline const std::string Image_Override_Help =
    "With --job: program the image the command line writes in place of the job file's, with a note (refused "
    "without it).";
// The default folder applies when --trusted-keys is absent. While that folder exists, a job that
// is unsigned or altered since signing is refused.
inline const std::string Trusted_Keys_Help =
    "The folder of public keys this line trusts (/etc/kvd738/trusted-keys unless given): while it is there, --job "
    "runs a job signed by one of them only, unchanged since it was signed.";
// The key file is the secret half made by key new; Key_Made names its .pub partner.
inline const std::string Key_Help =
    "sign, --save-job: the engineer's secret key FILE (made by kvd738 key new) to sign the job with.";
inline const std::string Trail_Help =
    "report: the log's trail, every act that changed what the line does or has done, in order (--since, --until, "
    "--csv, --json).";
// Exit 1 names the first row where the chain breaks, whether that row was altered, deleted or
// inserted; exit 0 prints the last hash with Trail_Last_Hash.
inline const std::string Verify_Trail_Help =
    "report: walk the trail's hash chain: exit 0 when it holds from its first row to its last (its last hash "
    "printed), 1 naming the first row changed, removed or put in between.";
// The check runs before erasing, numbering or recording, so an empty socket or a wrong chip costs
// no serial number. The help limits this option to boards whose parts do not report their
// signature truly.
inline const std::string No_Signature_Check_Help =
    "Do not read each chip's signature before its first operation. Without this option kvd738 reads it, for the "
    "parts that tell one, and a socket that reads all FF (no chip in the socket?) or another part's signature (wrong "
    "chip) ends that board's chip before anything is erased, numbered or recorded. Note: only for a board whose parts "
    "do not tell their signature truly; with it, an empty socket or a wrong chip is worked on as asked.";
// Both dates are YYYY-MM-DD and inclusive; Bad_Date is the message for any other form.
inline const std::string Since_Help = "report: only chips begun on or after DATE (YYYY-MM-DD).";
inline const std::string Until_Help = "report: only chips begun on or before DATE (YYYY-MM-DD).";
// This option only changes which day a chip falls on; local time is the default.
inline const std::string Utc_Help = "report: days in UTC, not in the station's local time.";
inline const std::string Csv_Help = "report: comma-separated values for a spreadsheet.";
// The five words must match Cli_Options::By's value name and Bad_By; site means a station together
// with its port.
inline const std::string By_Help = "report: a line per station, site (station and port), operator, hour or day.";
// JSON changes only standard output; standard error and the exit code stay as they are without it.
inline const std::string Json_Help =
    "Standard output as JSON lines, one event a line: a run's results, progress, notes and errors, a saved job, a "
    "report's rows (the schema is docs/json-schema.json). Standard error keeps its words; the exit code is the same.";
inline const std::string Listen_Help =
    "serve: the address and port to answer on (127.0.0.1:8738 unless given; 0.0.0.0 for every network).";
inline const std::string Control_Help =
    "station: where its control port listens: unix:PATH, HOST:PORT or PORT (on 127.0.0.1); an address other "
    "machines reach needs --control-token.";
// The token file must be readable by its owner only, mode 600, and hold at least 16 characters.
inline const std::string Control_Token_Help =
    "station: a file holding a secret of at least 16 characters that every client of the control port sends first; "
    "only its owner may read it (chmod 600).";
// The operator's name is stored with every chip, which is what report --by operator groups on.
inline const std::string Operator_Help =
    "station: who stands at the station (a handler's or a controller's name), recorded with every chip.";

// Everything QCommandLineParser does not write itself: appended to its help text.
inline const std::string Help_Tail = R"(
Operations (each runs as the window's toolbar button does, in program mode; the run
stops at the first that fails):
  id            read the signature and compare it with the part's
  erase         erase the chip; the board does not report how an erase went:
                a blank check after it proves it
  blank         check that the chip is blank
  write FILE    load FILE, then program it (up to the file's end, as PROGRAM does)
  verify FILE   load FILE, then compare the chip with it, stopping at the first block
                of 8 bytes that differs: names the first differing address, both
                bytes and how many bytes of that block differ
  read FILE     read the whole part and save it to FILE
  lock N        program lock bits 1 to N (N up to the part's highest lock bit: 2 on
                the AVR parts and the AT89S/LP 20-pin parts, 3 on the others)
  read-lock     read the lock bits (MCS-51 parts whose lock bits can be read back)
  fuses         read the fuse bytes and print each named bit; 0 is programmed (AVR parts)
  sum FILE      load FILE and print its CRC-32 and 16-bit sum over the whole part,
                unwritten bytes as FF; needs no board and no --port (only with
                other sums)
An operation the part's family does not have (erase, blank, id or lock on a serial
EEPROM) is refused before anything is sent.

What starts a chip: the command itself, once for each board; with --repeat, Enter
alone at the prompt for each later round. Nothing else does: any other answer is
asked again, and q, quit or the end of input stops. Before a chip's first operation
its signature is read (the parts that tell one; a job that begins with id has that
id): all FF says "no chip in the socket?", another part's "wrong chip: signature ...";
either ends that board's chip before anything is erased, numbered or recorded
(--no-signature-check leaves it out, for a board whose parts do not tell theirs
truly). A production run looks at its image before each round: one that no longer
has the job's CRC-32 begins no chip and ends the run (exit 2). While kvd738 runs,
its boards are its own: a Station or another kvd738 that has them refuses it (exit
3), naming itself and its process, and is refused by it in turn.

Files: write, verify and sum read a file by what it holds: ELF (from avr-gcc:
its flash; .eeprom, .fuse and .lock are named on standard error and left out),
Intel HEX, Motorola S-records and srecord's other load-file formats; a name
ending in .bin is a raw image. read writes by the name's extension: .s19 .s28
.s37 .srec .mot S-records, .bin raw, any other Intel HEX. write and read print
the image's CRC-32 and sum, over the whole part with unwritten bytes as FF. A
note on a file that loaded (no end record: the file may be cut short) goes to
standard error and the run goes on. Every file is checked before the port is
opened. With several boards, `read FILE` writes one file per board, the port's
name before the extension (dump.COM1.hex; ports whose names end alike, a/COM1 and
b/COM1, put their whole names: dump.a_COM1.hex), and a later `write FILE` or
`verify FILE` in the same run uses each board's own file. A read never writes over
the run's image, job file or production log.

avrdude's words, among the operations in the order given:
  -U flash:w:FILE[:F]   write FILE        -U flash:v:FILE[:F]   verify FILE
  -U flash:r:FILE[:F]   read FILE         -e                    erase
F on w and v is the format the file must be in, a file in another is refused:
i Intel HEX, s S-record, r raw (whatever the name), e ELF, a any (as without
F). F on r is the format written whatever the name's extension: i, s or r;
a (as without F) goes by the extension. Memories other than flash (eeprom,
lfuse, lock ...) are refused: this board programs flash only.

Ports: COM1 to COM8 lead where they lead for the windows (see --list-ports): a USB
adapter keeps the number it got when first seen, and while it is unplugged its
number leads nowhere, never to another board. Any other name is a device path
(/dev/ttyUSB0). Each --port gets the whole list of
operations; several boards run at once, each line prefixed with its port, and a
summary table ends the run.

Output: one line per operation on standard output; messages and errors on standard
error, with a progress bar when it is a terminal. With --json, standard output holds
JSON lines only, each with "schema", "type" and "time", the events of the run as they
happen (notes and errors among them) or the report's rows; a machine reads the stable
"code" of a result (verify_mismatch, unreachable, log_lost, interrupted, usage ...).

Production: --serial puts a number into each chip's own copy of the image (the
file is left as it is); write shows it (write: ok, 232 bytes from app.hex, serial
100042) and verify checks the chip against its own copy. The field must lie inside
the part on cells the image leaves FF, unless --serial-over. --log records every chip
(start and end, station, port, part, image and CRC-32, serial number, each
operation's result) and hands out the numbers. A counter is a number space: one per
part and field place (address and bytes), whatever the job, image or form are
called; --serial-counter NAME (counter=NAME in a job) takes a separate one. The log
stores each number of a counter once. A chip that does not pass spoils its number.
A warning comes once when fewer than 1% of the field's numbers (or fewer than 10)
are left; a counter with none left ends the run before the chip (exit 3).
Fields: --field ADDR:BYTES:FORM=SOURCE puts more of each chip's own into its copy:
a list's next free record (list:NAME, each record given to one chip only, in the
chip's own transaction), the date (date:YYWW, YYMMDD or YYDDD, in bcd or dec), or
the serial number again in another form (serial). Fields may not overlap nor lie
over the image's data (unless --serial-over); a value that does not fit is refused
before the port opens. A round begins only when each list holds a free record for
every chip in it. The log records what each chip took (report --serial shows it).
A job file (--job) names part, ports, operations, image, serial rule, log and the
image's CRC-32; a run whose image no longer has that CRC-32 is refused, and so is
a job that pins none unless it says image_crc32=none, or one with a key it should
not have. A command line that writes another image than the job's is refused
unless --image-override. --save-job writes over no file but a job file.
  kvd738 report [--log FILE] [--job NAME] [--since DATE] [--until DATE] [--utc] [--csv] [--json]
                prints chips, passed, failed by operation and yield by part,
                image and day (the station's local day; --utc for UTC); with
                --job FILE the job file's log is read; --csv or --json for a
                machine. It only reads the log.
                --by station|site|operator|hour|day: a line for each of those.
  kvd738 report --serial N [--serial-counter NAME] [--json|--csv]
                every chip that carried serial number N (of the counter NAME
                only, when given): station, port, operator, job, part, image,
                times, each operation's line and whether the number is spoiled;
                a number never handed out says so (exit 1).
  kvd738 list import FILE --log LOG --name NAME [--column COLUMN] [--secret]
                  [--rule once|again_if_unwritten]
                puts a customer's values (MAC addresses, keys ...) into the
                log as the list NAME: a plain file of one value a line, or a
                CSV whose first row names its columns. A value the file or the
                list holds twice, or a file imported before, is refused with
                its line and nothing goes in; a second file adds its records.
  kvd738 list [--log LOG]       each list's records: free, given, spent, withdrawn
  kvd738 list status NAME [--log LOG]
                one list: its records by state, its files, what was withdrawn
  kvd738 list withdraw NAME --line N[,N...] [--file FILE] --reason TEXT
                takes free records out of use, saying why
  kvd738 serve [--log FILE|URL] [--job FILE] [--listen 127.0.0.1:8738]
                the line's page for a browser, from the log, read only: each
                station and site now, yield by hour and day, the failures, a
                serial number's chips; /api/v1/summary and /api/v1/chips as
                JSON, the chips also as CSV (format=csv). It answers on
                127.0.0.1 unless --listen names another address.
  kvd738 station JOB --control ADDRESS [--control-token FILE] [--operator NAME|BADGE]
                a station without a window, driven by a handler or a line's
                controller through its control port: JSON lines both ways
                (requests hello, open, start, stop, put_back, acknowledge,
                status, chips_since; their replies; the run's and the
                station's events). ADDRESS is unix:PATH, HOST:PORT or PORT (on
                127.0.0.1); any address but this machine's own needs a token.
                It runs until a signal stops it (exit 130), once the chips in
                work are recorded.

Exit codes (with several boards, the worst of them):
  0    every operation done
  1    an operation failed: verify mismatch, not blank, wrong ID, lock not taken,
       a file that could not be saved; report --serial: a number never handed out
  2    usage: unknown option, part or operation, an operation the part lacks (a
       lock bit past its highest, read-lock where the bits cannot be read back),
       a file that cannot be read, a read into a folder, a -U memory other
       than flash or an unknown format letter; a production run's image that has
       changed, before the run or before a later round
  3    the port could not be opened, or another program holds the board, or the
       board did not answer, or the production log could not be reached or could
       not record a chip, or the serial counter has no number left for the field
       (no further chip is begun); serve: the log cannot be read or its address
       cannot be answered on; station: the control port cannot listen
  130  interrupted (Ctrl-C, kill, a closed terminal), from the program's first
       moment: the current exchange ends and the board leaves program mode

Examples:
  kvd738 --part AT90S2313 --port COM1 erase blank write blink.hex verify blink.hex lock 2
  kvd738 -p AT24LC256 -P /dev/ttyUSB0 read dump.bin
  kvd738 -p AT89S52 -P COM1 -P COM2 -P COM3 -P COM4 erase write app.ihx verify app.ihx
  kvd738 -p ATTINY2313 -P COM1 -e -U flash:w:main.elf:e -U flash:v:main.elf:e
  kvd738 -p AT90S2313 sum blink.hex
  kvd738 --list-parts
  kvd738 -p AT89S52 -P COM1 -P COM2 --serial 0x1FF0:4:bcd --serial-start 100000 \
         --log line3.db erase write app.ihx verify app.ihx --save-job line3.job
  kvd738 --job line3.job --repeat
  kvd738 report --log line3.db --since 2026-01-01 --csv
)";

// The summary, the rounds and the job.
inline const std::string Summary_Port = "port";
// Summary_Port, Summary_Result and Summary_Time are the headings of the summary table that ends a
// multi-board run.
inline const std::string Summary_Result = "result";
inline const std::string Summary_Time = "time";
// A chip that passed whose end the log could not take (the log's error is said above the summary).
inline const std::string Passed_Not_Recorded = "passed, not recorded: the log could not take the chip's end";
// Markers %1 to %n are for QString::arg, as the run fills Join_Group. A marker used twice, such as
// %1 in Key_Made, takes one value both times. The % after %4 is literal: 3, 46, 2 and 95.8 give
// "round 3 done; so far 46 passed, 2 failed, yield 95.8%".
inline const std::string Round_Counts = "round %1 done; so far %2 passed, %3 failed, yield %4%";
// The prompt after each round under --repeat: Enter starts the next round, and q stops.
inline const std::string Next_Round = "Enter: program the next round; q: stop";
inline const std::string Job_Saved = "job saved to %1";
// %1 is the answer as typed, quoted so that any spaces in it show.
inline const std::string Not_An_Answer = "\"%1\" is not an answer";
// %1 is the image being programmed, and %2 is the job's own image that it replaces.
inline const std::string Image_Overridden = "image override: %1 is programmed in place of the job's image %2";
inline const std::string Serving = "the line's page from %1 at %2 (it reads the log and changes nothing)";
// %1 and %2 are the address and port, joined as in --listen, and %3 is the reason.
inline const std::string Cannot_Listen = "cannot answer on %1:%2: %3";
inline const std::string Station_Listening = "%1: a station driven through its control port on %2";

// Signed jobs and supervisors.
inline const std::string Key_Made =
    "key pair made: %1 holds the secret key (for its owner alone; never share it) and %1.pub the public key of %2 "
    "(key %3): copy the .pub file into a line's trusted keys' folder";
// Job_Signed and Job_Saved_Signed take the job file as %1 and the signer as %2.
inline const std::string Job_Signed = "job %1 signed by %2";
inline const std::string Job_Saved_Signed = "job saved to %1, signed by %2";
inline const std::string Supervisor_Added = "supervisor %1 (%2) is in %3";
// Both prompts end in a space and no newline, so the PIN is typed on the same line; Pin_Again asks
// for it once more.
inline const std::string Pin_Prompt = "PIN for badge %1: ";
inline const std::string Pin_Again = "the PIN again: ";

// Usage errors.
inline const std::string Try_Help = "Try 'kvd738 --help'.";
// No_Part and No_Port each say where to find valid names: --list-parts or --list-ports.
inline const std::string No_Part = "no part given: --part NAME (see --list-parts)";
inline const std::string No_Port = "no port given: --port COMn or a device path (see --list-ports)";
inline const std::string Nothing_To_Do = "no operation given";
// Adjacent literals make one string. -e and -U are placed among the operations by their position,
// which a folded option group would hide.
inline const std::string Apart = "give -e and -U each on its own, not folded with other options, so their place "
                                 "among the operations is clear";
// This is the same rule as sum's line in Help_Tail, "only with other sums", and the two texts must
// say the same.
inline const std::string Sum_Alone = "works on files without a board; give it only with other sums";
// Serial_Needs_Log and Serial_Needs_Image have Field_Needs_Log and Field_Needs_Image as their
// --field twins; keep the two pairs worded alike.
inline const std::string Serial_Needs_Log = "--serial needs --log: the production log hands out the numbers";
inline const std::string Serial_Needs_Image = "--serial needs a write of an image file: the numbers go into its copies";
// Names the four options that only mean something with --serial, matching the Serial_ members of
// Cli_Options.
inline const std::string Serial_Options_Alone =
    "--serial-start, --serial-step, --serial-over and --serial-counter need --serial";
// %1 is the option, %2 the value given and %3 the lowest value allowed: --serial-step, 0 and 1
// give "--serial-step 0: a whole number from 1 expected".
inline const std::string Whole_Number = "%1 %2: a whole number from %3 expected";
inline const std::string Override_Needs_Job = "--image-override needs --job: it replaces a job file's image";
inline const std::string Not_The_Job_Image = "%1 is not the job's image %2: --image-override programs it in its place";
// --json is not listed here because Json_Help makes it an option of the run as well as of report.
inline const std::string Report_Only = "--since, --until, --utc, --csv and --by are for report";
inline const std::string Listen_Only = "--listen is for serve";
inline const std::string Bad_By = "--by %1: one of station, site, operator, hour, day";
inline const std::string Serial_Lookup_Option = "report --serial does not take %1";
inline const std::string Counter_Needs_Serial = "report --serial-counter needs --serial";
inline const std::string Serve_Option = "serve does not take %1";
inline const std::string Serve_Operations = "serve takes no operations";
// Serve_Needs_Log, Report_Needs_Log and List_Needs_Log give the same two ways to name the log.
inline const std::string Serve_Needs_Log = "serve needs --log FILE|URL, or --job naming a job file with a log";
// %1 is the text given to --listen; the example matches Listen_Help's default.
inline const std::string Bad_Listen = "--listen %1: ADDRESS:PORT expected, as 127.0.0.1:8738";
// %1 is the option and %2 the text that was not a date.
inline const std::string Bad_Date = "%1 %2: a date YYYY-MM-DD expected";
inline const std::string Report_Option = "report does not take %1";
inline const std::string Station_Option = "station does not take %1";
// station takes exactly one job file as its positional argument.
inline const std::string Station_Needs_Job = "station needs one job file: kvd738 station JOB --control ADDRESS";
inline const std::string Station_Needs_Control =
    "station needs --control ADDRESS (unix:PATH, HOST:PORT or PORT): it is driven through its control port";
// These are the three options that Control_Help, Control_Token_Help and Operator_Help call
// station's own.
inline const std::string Control_Only = "--control, --control-token and --operator are for station";
inline const std::string Report_Needs_Log = "report needs --log FILE, or --job naming a job file with a log";
inline const std::string Report_Operations = "report takes no operations";
// CSV and JSON are two forms of one output, so report refuses both at once.
inline const std::string Report_One_Form = "report: give --csv or --json, not both";
inline const std::string Trail_Option = "report --trail and --verify-trail do not take %1";
inline const std::string Trail_Last_Hash = "last hash %1";
// Trail_Values, Trail_Operator, Trail_Supervisor and Trail_Reason each start with their own
// separator, a space or a semicolon, so each is appended straight after the trail line it extends.
inline const std::string Trail_Values = " (before %1, after %2)";
inline const std::string Trail_Operator = "; operator %1";
inline const std::string Trail_Supervisor = "; supervisor %1";
inline const std::string Trail_Reason = "; reason %1";
// Fifteen headings; a trail row written under them must give its fields in this order, or the
// columns are mislabelled. previous_hash and hash carry the chain that Verify_Trail_Help walks.
inline const std::vector<std::string> Trail_Csv_Headings{
    "position", "time", "station", "user", "operator", "supervisor", "port", "kind",
    "text", "before", "after", "reason", "chip_id", "previous_hash", "hash"};
// No_Log_File and Log_Is_Folder cover a log path that is missing or that is a folder.
inline const std::string No_Log_File = "production log %1 does not exist";
inline const std::string Log_Is_Folder = "production log %1 is a folder, not a log file";
inline const std::string Field_Needs_Log = "--field needs --log: the production log records what each chip takes";
inline const std::string Field_Needs_Image = "--field needs a write of an image file: the values go into its copies";
inline const std::string List_Only = "--name, --column, --secret, --rule, --line, --file and --reason are for list";
inline const std::string List_Option = "list does not take %1";
// List_Word_Option puts the subcommand word as %1 before the option as %2, where List_Option has
// the option alone.
inline const std::string List_Word_Option = "list %1 does not take %2";
inline const std::string List_Needs_Log = "list needs --log FILE|URL, or --job naming a job file with a log";
// The three subcommand words and the bare list, matching the list usage lines in Help_Tail.
inline const std::string List_Words = "list: import FILE, status NAME, withdraw NAME, or nothing for every list";
// %1 is the subcommand and %2 what it lacks, as in "list withdraw needs --reason".
inline const std::string List_Needs = "list %1 needs %2";
inline const std::string Bad_Rule = "--rule %1: once or again_if_unwritten";
inline const std::string Bad_Lines = "--line %1: line numbers from 1, with commas between them";

// What list says.
inline const std::string List_Imported = "list \"%1\": %2 records from %3 imported (SHA-256 %4); %5 of its %6 records are free";
// %1 is the list, %2 the line withdrawn and %3 the reason.
inline const std::string List_Withdrawn = "list \"%1\": line %2 withdrawn: %3";
inline const std::string List_None = "the log holds no lists";
// Eight column headings for the list table: the name, its rule and secrecy, then the count of all
// records and of each state.
inline const std::string List_Headings[] = {"list", "rule", "secret", "records", "free", "given", "spent", "withdrawn"};
// The words for yes and no cells in that table.
inline const std::string List_Yes = "yes";
inline const std::string List_No = "no";
// List_Secret_Values and List_Clear_Values fit its %3.
inline const std::string List_Status_Heading = "list \"%1\": rule %2, %3";
inline const std::string List_Secret_Values = "secret values";
inline const std::string List_Clear_Values = "values in the clear";
// The status lines are indented two spaces under List_Status_Heading.
inline const std::string List_Status_Counts = "  %1 records: %2 free, %3 given, %4 spent, %5 withdrawn";
// %2 sits straight after the file name, where List_Status_Column (", column %1") or nothing fits.
inline const std::string List_Status_File = "  file %1%2: %3 records, SHA-256 %4, imported %5 at %6";
inline const std::string List_Status_Column = ", column %1";
inline const std::string List_Status_Withdrawn = "  withdrawn: line %1 of %2, %3: %4";
// %2 of %3 records reports progress while a list file is imported.
inline const std::string List_Importing = "importing %1: %2 of %3 records";

inline const std::string Key_Usage = "key new FILE [--name NAME]: makes an engineer's key pair";
inline const std::string Sign_Usage = "sign JOB --key FILE: signs the job file JOB with the secret key FILE";
inline const std::string Supervisor_Usage = "supervisor add BADGE --name NAME: adds a supervisor, the PIN asked";
// %1 is the command and %2 the option it does not take, for key new, sign and supervisor add.
inline const std::string Trust_Option = "%1 does not take %2";
// --key is only for signing, with sign or --save-job, matching Key_Help.
inline const std::string Key_Needs_Save = "--key signs with sign or --save-job";
// %1 is what is refused, and %2 the trusted keys folder, as in Trusted_Keys_Help.
inline const std::string Signed_Jobs_Only =
    "%1 is refused: this line runs signed jobs only, and what a signed job writes is its signer's (keys in %2)";
inline const std::string No_Pin = "no PIN given";

// Listings.
inline const std::string Present = "present";
// Present and Absent mark in --list-ports whether each COM name's device is there.
inline const std::string Absent = "absent";
inline const std::string Number_Kept = "(the number kept for this adapter)";
// %1 is the file where adapters' COM numbers are kept; deleting an adapter's line there frees its
// number.
inline const std::string Com_Table_Place =
    "An adapter keeps the COM number it got when first seen, in %1 (delete its line to free the number).";

} // namespace kvd::Cli_Texts
