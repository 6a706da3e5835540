// Only in the tests' build of the program: a real crash on demand, so that
// the process tests can see the port restored after one. With
// TENVARO_TEST_CRASH set, pressing X in any window of the program crashes it
// from inside the key's event handler:
//   segv       a write to a page that may not be touched (SIGSEGV)
//   abort      std::abort (SIGABRT)
//   terminate  std::terminate (as an exception nobody catches would)
//   exit       _exit(1), as a library that ends the process itself does
//              (no handler, no destructor, no restore of its own)
#pragma once

#include <QObject>

class QApplication;

class FaultInjection : public QObject {
public:
    explicit FaultInjection(QApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString crash_;
};
