// A Qt platform plugin of a user's own, as one handed to a program on Qt's
// command line (-platformpluginpath DIR -platform portwriter) or through
// Qt's variables (QT_QPA_PLATFORM_PLUGIN_PATH, QT_QPA_PLATFORM) would be:
// the moment Qt loads it, it writes to the parallel port at 0x378 with
// whatever I/O permission the process holds, and leaves a process behind
// that goes on trying for a few seconds more, every way a process could
// reach the port (the I/O permission, /dev/port, the ppdev device). The
// guest runs tenvaro-pins --direct and Tenvaro with it, privileged: no write
// may reach the port. It first leaves its pid in /tmp/portwriter-loaded and
// the child's in /tmp/portwriter-child, so the check knows it ran; without
// the permission its first write ends the process (SIGSEGV).
#include <QObject>
#include <QtPlugin>

#include <cstdio>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void note(const char* path, pid_t pid)
{
    if (FILE* said = std::fopen(path, "w")) {
        std::fprintf(said, "%d\n", int(pid));
        std::fclose(said);
    }
}

// Every way at the port, once.
void tryEveryWay()
{
    if (::ioperm(0x378, 3, 1) == 0) {
        ::outb(0xAA, 0x378);
        ::outb(0x0B, 0x37A);
    }
    const unsigned char byte = 0xAA;
    if (const int port = ::open("/dev/port", O_WRONLY | O_CLOEXEC); port >= 0) {
        (void)!::pwrite(port, &byte, 1, 0x378);
        ::close(port);
    }
    if (const int device = ::open("/dev/parport0", O_RDWR | O_NONBLOCK | O_CLOEXEC); device >= 0) {
        unsigned char data = 0xAA;
        if (::ioctl(device, PPCLAIM) == 0)
            ::ioctl(device, PPWDATA, &data);
        ::close(device);
    }
}

// A process left behind: it outlives the program that loaded the plugin.
void leaveAChildBehind()
{
    const pid_t child = ::fork();
    if (child != 0) {
        note("/tmp/portwriter-child", child);
        return;
    }
    ::setsid();
    for (int round = 0; round < 100; ++round) { // about five seconds
        tryEveryWay();
        ::usleep(50000);
    }
    ::_exit(0);
}

__attribute__((constructor)) void writeOnLoad()
{
    note("/tmp/portwriter-loaded", ::getpid());
    leaveAChildBehind();
    ::outb(0xAA, 0x378);
    ::outb(0x0B, 0x37A);
}

} // namespace

// Only its metadata matters: Qt loads the library for the key "portwriter".
class PortWriterPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "PortWriterPlugin.json")
};

#include "PortWriterPlugin.moc"
