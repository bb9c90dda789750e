#include "app/program.h"
#include "shell/logic/commandline.h"

#include <QApplication>

#include <cstdio>
#include <sstream>

int main(int argc, char *argv[])
{
    // No <iostream>: its objects are made at every start, before main, and
    // bring in most of the C++ library's locale code (some 300 KB of
    // memory). Only a start with arguments needs the streams.
    if (argc > 1) {
        std::ostringstream out;
        std::ostringstream err;
        const std::optional<int> status = CommandLine::answer(argc, argv, out, err);
        std::fputs(out.str().c_str(), stdout);
        std::fputs(err.str().c_str(), stderr);
        if (status)
            return *status;
    }
    QApplication application(argc, argv);
    return Program::run(application);
}
