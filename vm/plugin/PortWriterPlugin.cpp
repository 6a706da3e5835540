// A Qt platform plugin of a user's own, as one handed to tenvaro-pins on Qt's
// command line (-platformpluginpath DIR -platform portwriter) would be: the
// moment Qt loads it, it writes to the parallel port at 0x378 with whatever
// I/O permission the process holds. The guest runs tenvaro-pins --direct
// through sudo with it: no write may reach the port. It first leaves its pid
// in /tmp/portwriter-loaded, so the check knows it ran; without the
// permission its first write ends the process (SIGSEGV).
#include <QObject>
#include <QtPlugin>

#include <cstdio>
#include <sys/io.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void writeOnLoad()
{
    if (FILE* said = std::fopen("/tmp/portwriter-loaded", "w")) {
        std::fprintf(said, "%d\n", int(::getpid()));
        std::fclose(said);
    }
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
