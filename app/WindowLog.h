// Only in the tests' build of the program: with TENVARO_TEST_WINDOW_LOG
// naming a file, appends "window hidden" and "window destroyed" to it when
// the main window is hidden and when it is destroyed. The process tests name
// the port's trace, so both lines fall among the port accesses in the order
// they happened (each is one write to a file opened for appending, as the
// trace's own lines are).
#pragma once

#include <QObject>
#include <QString>

class QApplication;

class WindowLog : public QObject {
public:
    explicit WindowLog(QApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString path_;
    bool watching_ = false; // the window's destruction is being watched
};
