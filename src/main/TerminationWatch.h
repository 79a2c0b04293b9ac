#pragma once
// SIGTERM becomes a queued call on the main thread, so the program ends as from its exit
// item instead of being killed in the middle of something. So does the application's quit
// when the desktop session really ends (after any cancelled logout): without a question a
// window could ask, which would refuse the quit.

#include <QObject>

#include <memory>

class QSocketNotifier;

class TTerminationWatch : public QObject {
    Q_OBJECT
public:
    explicit TTerminationWatch(QObject* Parent = nullptr);
    ~TTerminationWatch() override;

signals:
    void TerminationRequested();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<QSocketNotifier> Notifier;
};
