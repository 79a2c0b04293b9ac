#pragma once
// SIGTERM becomes a queued call on the main thread, so the program ends as from its exit
// item instead of being killed in the middle of something.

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

private:
    std::unique_ptr<QSocketNotifier> Notifier;
};
