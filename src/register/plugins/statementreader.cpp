// The helper program "vantrel-statement-reader": runs the OFX library (the
// plugin "vantrel_ofx") over a statement the program hands it, in a process
// the program can stop at any moment (register/logic/statementchild.h).
#include "register/logic/statementchild.h"

int main(int argc, char **argv)
{
    return StatementChild::serve(argc, argv);
}
