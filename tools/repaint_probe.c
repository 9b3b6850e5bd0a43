// Measures how fast a running program answers: every interval it maps a
// small magenta window over a spot (screen coordinates) of the program's
// window, unmaps it and times until the spot is no longer magenta, that is
// until the program's GUI thread has repainted it. It also samples the
// process's resident memory, and prints the worst answer and the largest
// memory of each second and of the whole run.
//
//   cc -O2 -o repaint_probe tools/repaint_probe.c -lX11
//   DISPLAY=:N repaint_probe X Y PID SECONDS [INTERVAL_MS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const unsigned long kMagenta = 0xff00ff;

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void SleepMs(long ms)
{
    struct timespec s = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&s, NULL);
}

// The process's resident memory in kB; -1 when unreadable.
static long ResidentKb(int pid)
{
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, "VmRSS:", 6))
            kb = atol(line + 6);
    fclose(f);
    return kb;
}

static int SpotIsMagenta(Display* d, Window root, int x, int y)
{
    XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel == kMagenta;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: repaint_probe X Y PID SECONDS [INTERVAL_MS]\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), pid = atoi(argv[3]);
    const double seconds = atof(argv[4]);
    const int interval = argc > 5 ? atoi(argv[5]) : 100;
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = kMagenta;
    const Window cover = XCreateWindow(d, root, x - 4, y - 4, 8, 8, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &a);

    const double start = NowMs();
    double worst = 0, worstThisSecond = 0, secondStart = start;
    long largest = 0, largestThisSecond = 0;
    int probes = 0, unanswered = 0;
    while (NowMs() - start < seconds * 1000) {
        XMapRaised(d, cover);
        XSync(d, False);
        for (int i = 0; i < 200 && !SpotIsMagenta(d, root, x, y); ++i)
            SleepMs(1);
        XUnmapWindow(d, cover);
        XSync(d, False);
        const double uncovered = NowMs();
        int answered = 0;
        while (!answered && NowMs() - uncovered < 10000) {
            answered = !SpotIsMagenta(d, root, x, y);
            if (!answered)
                SleepMs(1);
        }
        const double answer = NowMs() - uncovered;
        ++probes;
        if (!answered)
            ++unanswered;
        if (answer > worst)
            worst = answer;
        if (answer > worstThisSecond)
            worstThisSecond = answer;
        const long resident = ResidentKb(pid);
        if (resident > largest)
            largest = resident;
        if (resident > largestThisSecond)
            largestThisSecond = resident;
        if (NowMs() - secondStart >= 1000) {
            printf("t=%5.1fs  worst repaint %7.1f ms  rss max %7.1f MB\n", (NowMs() - start) / 1000, worstThisSecond,
                   largestThisSecond / 1024.0);
            fflush(stdout);
            worstThisSecond = 0;
            largestThisSecond = 0;
            secondStart = NowMs();
        }
        SleepMs(interval);
    }
    printf("TOTAL %d probes, worst repaint %.1f ms, rss max %.1f MB, unanswered %d\n", probes, worst, largest / 1024.0,
           unanswered);
    XDestroyWindow(d, cover);
    XCloseDisplay(d);
    return 0;
}
