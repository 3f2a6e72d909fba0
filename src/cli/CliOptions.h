// The command line of mvq40-cli: its options, commands and operands. No
// I/O here; main() reports what the parser finds wrong.
#pragma once

#include <QString>
#include <QStringList>

struct CliOptions {
    QString Port;  // --port: a COM name or a device path; empty: the INI's CommPort
    QString Ini;   // --ini: the INI file; empty: the program folder's
    QString Trace; // --trace: a file, "-" for standard error; empty: none
    bool Json = false;
    bool Help = false;
    bool Version = false;
    QString Command;
    QStringList Operands;
    QString Output; // -o of read and print
    // Settings as data: export's --csv, import's --replace.
    bool Csv = false;
    bool Replace = false;
    QString Base; // --base of import: the project whose settings fill what a table lacks
    // The as-found check of write: --dry-run, --expect FILE|DESCRIPTION.
    bool DryRun = false;
    QString Expect;
    // ---- history and record
    QString AsFound; // --as-found of record: a record's number
    QString AsLeft;  // --as-left of record: a record's number
    QString By;      // --by of record: the engineer's name
    QString Note;    // --note of record: the engineer's notes
};

// The usage text, as --help prints it.
QString UsageText();

// Parses the arguments (without the program name). Options may stand
// before or after the command; "--" ends them. Empty when they are a
// valid command line, else what is wrong with it.
QString ParseCommandLine(const QStringList& arguments, CliOptions& options);
