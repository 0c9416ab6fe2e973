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
    // Where the channel's socket goes, or why it has no place.
    struct Place {
        QString name;
        // Empty when name may be used.
        QString refusal;
    };

    // "dev.morvane.fancontrol.reopen" in the user's runtime folder. Another
    // user who could reach the socket could answer in the instance's place,
    // so a folder that is not the user's alone is refused: there is no shared
    // fallback.
    static Place standardPlace();
    // Why folder is no place for the channel; empty when it is the user's
    // alone: a folder itself (no link), owned by the user, mode 0700.
    static QString refusal(const QString& folder);

    explicit ReopenChannel(QString name, QObject* parent = nullptr);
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
