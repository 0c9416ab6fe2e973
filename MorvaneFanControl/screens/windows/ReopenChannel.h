#pragma once
// One running instance per user: the first instance listens on a local socket
// in the user's runtime folder; a later start reaches it there, asks it to
// reopen (show its main window) and ends.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace morvane {

class ReopenChannel : public QObject {
    Q_OBJECT
public:
    // "dev.morvane.fancontrol.reopen" in the user's runtime folder.
    static QString standardName();

    explicit ReopenChannel(QString name = standardName(), QObject* parent = nullptr);
    ~ReopenChannel() override;

    // Asks a running instance to reopen; true when one answered.
    bool askRunningInstance(int timeoutMs = 2000) const;
    // Starts listening; false when another instance listens already (or the
    // socket cannot be made). A socket left by a crashed instance is replaced.
    bool listen();

signals:
    // Another start asked this instance to reopen.
    void reopen();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace morvane
