// Times programs from their start to their main window on screen with its tiles painted: starts
// each in the current folder, polls the X display every millisecond for a viewable window of that
// process, and stops the clock once the centres of cells 1 and 16 show tiles 1 and 16 of ./skin
// as the cells draw them. Then it waits for the process to go idle and reads its peak resident
// memory. Several programs are started in turn, run by run, so that a load on the machine hits
// all of them alike. Prints each run, then the medians of each program.
// Usage: startup_probe RUNS PROGRAM...

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The colour at the centre of a 69 x 69 cell showing tile n.
unsigned long CellCentre(int n)
{
    const QImage tile(QStringLiteral("skin/%1.bmp").arg(n));
    return tile.scaled(69, 69, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(34, 34) &
           0xffffff;
}

pid_t WindowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) == Success &&
        data && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

unsigned long Pixel(Display *display, Window window, int x, int y)
{
    XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

// Whether a viewable window of process pid shows tiles 1 and 16 in cells 1 and 16.
bool Painted(Display *display, pid_t pid, unsigned long first, unsigned long blank)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    bool painted = false;
    for (unsigned int i = 0; i < count && !painted; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.height < 302 ||
            WindowPid(display, children[i]) != pid)
            continue;
        // No window manager: the window is the menu bar above the 281 x 302 client area.
        const int menu = attributes.height - 302;
        painted = Pixel(display, children[i], 35, menu + 35) == first &&
                  Pixel(display, children[i], 35 + 210, menu + 35 + 210) == blank;
    }
    if (children)
        XFree(children);
    return painted;
}

// CPU time the process has used, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The fields after the command name, which may hold spaces, start after its ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n >= 14) // utime and stime
            ticks += std::stol(field);
    }
    return ticks;
}

// Waits until the process has used no CPU for 300 ms (work it put off until after the first
// paint is done by then), up to 10 s, and returns its peak resident memory in MB.
double PeakMemoryWhenIdle(pid_t pid)
{
    long last = CpuTicks(pid);
    int quiet = 0;
    for (int n = 0; n < 200 && quiet < 6; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double kilobytes = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes / 1024;
}

struct Measure {
    double Milliseconds;
    double Megabytes;
};

// Starts the program, times it to its painted window, then ends it. False when it never paints.
bool Run(Display *display, const char *program, unsigned long first, unsigned long blank,
         Measure &measure)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    bool painted = false;
    while (!painted && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        painted = Painted(display, pid, first, blank);
        if (!painted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    if (painted)
        measure = {elapsed.count(), PeakMemoryWhenIdle(pid)};
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return painted;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_probe RUNS PROGRAM...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int programs = argc - 2;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 1;
    }
    // The program makes and drops windows while it starts: one gone between two requests is
    // no failure.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const unsigned long first = CellCentre(1);
    const unsigned long blank = CellCentre(16);

    std::vector<std::vector<double>> times(programs), memory(programs);
    for (int run = 0; run < runs; ++run) {
        // Each run in the other order, so that neither program always follows the other.
        for (int k = 0; k < programs; ++k) {
            const int p = run % 2 == 0 ? k : programs - 1 - k;
            Measure measure{};
            if (!Run(display, argv[2 + p], first, blank, measure)) {
                std::fprintf(stderr, "startup_probe: %s did not show its tiles\n", argv[2 + p]);
                return 1;
            }
            times[p].push_back(measure.Milliseconds);
            memory[p].push_back(measure.Megabytes);
            std::printf("run %d %s: %.1f ms, %.1f MB\n", run + 1, argv[2 + p], measure.Milliseconds,
                        measure.Megabytes);
        }
    }
    for (int p = 0; p < programs; ++p) {
        std::printf("median_ms %s %.1f\n", argv[2 + p], Median(times[p]));
        std::printf("median_mb %s %.2f\n", argv[2 + p], Median(memory[p]));
    }
    XCloseDisplay(display);
    return 0;
}
