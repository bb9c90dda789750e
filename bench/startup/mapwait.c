/* Starts a program and prints the seconds from its exec to the first
 * top-level window it maps on the X display, then leaves it running and
 * prints its pid; then the seconds to the first drawing into that window
 * (the X Damage extension tells), which is when something is on screen: a
 * program may map its window before it has laid out any text (a label
 * does), or after (a line edit does).
 *
 *   mapwait <program> [args...]     prints "<seconds mapped> <pid> <seconds drawn>"
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: mapwait <program> [args...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "mapwait: no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = now();
    pid_t pid = fork();
    if (pid == 0) {
        /* The program must not hold our output open after we are done. */
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(null);
        }
        close(ConnectionNumber(display));
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int damageEvent = 0, damageError = 0;
    const int haveDamage = XDamageQueryExtension(display, &damageEvent, &damageError);
    Window shown = 0;
    double mapped = 0;
    for (;;) {
        XEvent event;
        if (!XPending(display)) {
            /* Nothing drawn 5 s after the map: count the map. */
            struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            if (shown && poll(&fd, 1, 5000 - (int)((now() - start - mapped) * 1000)) <= 0) {
                printf(" %.4f\n", mapped);
                break;
            }
        }
        XNextEvent(display, &event);
        /* Watched from its creation, so its first drawing is not missed. */
        if (event.type == CreateNotify && event.xcreatewindow.parent == root && haveDamage)
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
        if (!shown && event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
            mapped = now() - start;
            shown = event.xmap.window;
            printf("%.4f %d", mapped, (int)pid);
            fflush(stdout);
            if (!haveDamage) {
                printf(" %.4f\n", mapped);
                break;
            }
        } else if (shown && haveDamage && event.type == damageEvent + XDamageNotify
                   && ((XDamageNotifyEvent *)&event)->drawable == shown) {
            printf(" %.4f\n", now() - start);
            break;
        }
    }
    fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
