#pragma once

#include "register/logic/ofxparser.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// The OFX library (libofx, with OpenSP) runs in a helper process of its own,
// "vantrel-statement-reader", which loads the plugin "vantrel_ofx":
//
//  - it can be stopped at any moment: a cancelled read, or the program
//    ending, kills it, and nothing ever waits for it;
//  - it runs in a private temporary folder (readable by the user alone,
//    removed with everything in it afterwards, whatever happened), which is
//    its $TMPDIR and its working folder, with a catalog of its own: libofx
//    writes its temporary copy there and OpenSP looks for a "catalog" beside
//    that copy, so no file of the shared temporary folder is ever opened
//    (a named pipe planted there by another user cannot hang it);
//  - libofx's settings for OpenSP (it sets environment variables as it
//    reads) stay in that process.
//
// The statement goes to the helper on its standard input; what libofx made
// of it comes back on its standard output, with the count of transactions
// read as it goes.
namespace StatementChild {

// The helper program and the plugin it loads, found as plugins are
// (Plugins::find).
inline constexpr char HelperName[] = "vantrel-statement-reader";
inline constexpr char PluginName[] = "vantrel_ofx";

struct Control {
    // Set to stop the read: the helper is killed within a twentieth of a
    // second.
    const std::atomic<bool> *cancel = nullptr;
    // Told the number of transactions read so far, on the reading thread.
    std::function<void(qsizetype)> transactionsRead;
    // Runs the OFX library in this process with this parser instead, in a
    // private folder all the same (the fuzzer, which links it).
    const OfxParser *inProcess = nullptr;
};

enum class Failure {
    None,
    Cancelled,   // stopped by Control::cancel
    NoRoom,      // the temporary folder has no room for the copies
    Unavailable, // the helper or the plugin is missing or does not load
    Stopped,     // the helper ended without an answer (it crashed), or its folder could not be written
};

struct Outcome {
    Failure failure = Failure::None;
    // What went wrong, the end of a sentence that begins with the file's
    // name ("... could not be read: "); empty when nothing did.
    QString why;
    Ofx::Parsed parsed;
};

// Runs the OFX library over the statement's contents.
Outcome parse(const QByteArray &contents, const Control &control);

// The helper's main: reads a statement on standard input and writes what
// the plugin made of it on standard output.
int serve(int argc, char **argv);

} // namespace StatementChild
