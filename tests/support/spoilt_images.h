// Files that no load may take, each with what it is and what the refusal adds to
// "Error to open file." ("" for nothing): in no known format, for another machine,
// cut short or spoilt. Written into folder; the windows' load and kvd738 share them.
#pragma once
#include "fixture_files.h"
#include "image_file_texts.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>

#include <random>
#include <string>
#include <vector>

namespace kvd::test {

struct Spoilt_Image {
    std::string Path, What, Why;
};

inline std::vector<Spoilt_Image> Spoilt_Images(const QString& folder)
{
    // A file that cannot be opened reads as an empty string.
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    std::vector<Spoilt_Image> images;
    // A file that cannot be written is reported but still listed, so the list keeps the same
    // entries.
    const auto add = [&](const char* name, const std::string& bytes, const char* what, const std::string& why) {
        const QString path = folder + "/" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        images.push_back({path.toStdString(), what, why});
    };

    QProcess gzip;
    // -c writes to standard output, and -n leaves the name and time out of the header, so the
    // bytes are the same on each run.
    gzip.start("gzip", {"-c", "-n", Fixture("blink_avr.hex")});
    gzip.waitForFinished(30000);
    // A fixed seed gives the same noise on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = char(random());
    const QString text = QString::fromStdString(read(Fixture("blink_avr.hex")));
    // Re-encodes the HEX fixture's text, so the records stay intact but each character takes two
    // bytes.
    const auto utf16 = [&](QStringConverter::Encoding encoding, QStringConverter::Flags flags) {
        QStringEncoder encoder(encoding, flags);
        return QByteArray(encoder(text)).toStdString();
    };
    const std::string elf = read(Fixture("blink_avr.elf")), s19 = read(Fixture("blink_avr.s19"));
    // The index just past the first newline that is followed by S1, which is the start of that
    // record's line.
    const size_t second_record = s19.find("\nS1") + 1;
    std::string bad_sum = s19;
    bad_sum[s19.find('\n', second_record) - 1] ^= 1; // the record's last checksum digit
    const std::string x86 = "an ELF for another machine: x86-64", not_image = Image_File_Texts::Not_Image;

    // The same bytes under a HEX name expect the same refusal text as under the ELF name.
    add("program.elf", read("/bin/true"), "an x86-64 program", x86);
    add("program.hex", read("/bin/true"), "an x86-64 program named as HEX", x86);
    add("cut.elf", elf.substr(0, elf.size() / 2), "an AVR ELF cut in half", "");
    // Forty bytes end inside the ELF header, which takes 52 bytes in a 32-bit file such as an AVR
    // one.
    add("header.elf", elf.substr(0, 40), "an AVR ELF cut inside its header", "");
    add("bad-sum.s19", bad_sum, "an S-record with a bad checksum", "");
    // Keeping 20 characters of that record ends the file partway through it.
    add("cut.s19", s19.substr(0, second_record + 20), "S-records cut mid-line", "");
    add("cut.hex", ":1000000012C018C017C016C015C014C0\r\n:10001000", "Intel HEX cut mid-line", "");
    add("colon.hex", ":0100000011EE\r\n:\r\n:00000001FF\r\n", "a record that is only its colon", "");
    add("blink.hex.gz", gzip.readAllStandardOutput().toStdString(), "a gzipped HEX file", not_image);
    add("wide.hex", utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom), "UTF-16LE text", not_image);
    add("wide-be.txt", utf16(QStringConverter::Utf16BE, QStringConverter::Flag::Default), "UTF-16BE text", not_image);
    add("noise.ihx", noise, "random bytes", not_image);
    add("notes.txt", "Blink build of 3 May\r\nflash with the bench\r\n", "prose", not_image);
    add("blank-lines.hex", "\r\n\r\n  \r\n", "blank lines only", "");
    return images;
}

} // namespace kvd::test
