#!/bin/sh
# The layers of the source, checked on every #include: a lower layer never
# includes a higher one, and logic never includes a screen.
#
#   platform  <  crypto  <  shell  <  register, booklet, cardsafe, tools  <  app
#
# Each subsystem keeps its widget-free code in logic/ (the vantrel_logic
# library) and its screens in gui/ (vantrel_gui); app/ makes and connects
# the screens. The four feature subsystems do not include one another.
set -eu
src=$(cd "$(dirname "$0")/../../src" && pwd)
rank() {
    case "$1" in
    platform) echo 0 ;; crypto) echo 1 ;; shell) echo 2 ;;
    register | booklet | cardsafe | tools) echo 3 ;; app) echo 4 ;;
    *) echo 9 ;;
    esac
}
status=0
cd "$src"
for file in $(find platform crypto shell register booklet cardsafe tools app -name '*.cpp' -o -name '*.h' | sort); do
    from=${file%%/*}
    part=$(echo "$file" | cut -d/ -f2)
    grep -o '^#include "[^"]*"' "$file" | sed 's/^#include "\(.*\)"$/\1/' | while read -r included; do
        to=${included%%/*}
        to_part=$(echo "$included" | cut -d/ -f2)
        if [ "$(rank "$to")" -gt "$(rank "$from")" ]; then
            echo "$file: includes $included, a higher layer"
            exit 1
        fi
        if [ "$(rank "$to")" -eq 3 ] && [ "$(rank "$from")" -eq 3 ] && [ "$to" != "$from" ]; then
            echo "$file: includes $included, another feature"
            exit 1
        fi
        if [ "$part" = logic ] && [ "$to_part" = gui ]; then
            echo "$file: logic includes $included, a screen"
            exit 1
        fi
    done || status=1
done
[ "$status" -eq 0 ] && echo "every include runs downwards"
exit "$status"
