#include "app/program.h"
#include "shell/logic/commandline.h"

#include <QApplication>

#include <iostream>

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = CommandLine::answer(argc, argv, std::cout, std::cerr))
        return *status;
    QApplication application(argc, argv);
    return Program::run(application);
}
