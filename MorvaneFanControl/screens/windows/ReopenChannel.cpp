#include "MorvaneFanControl/screens/windows/ReopenChannel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

namespace morvane {
namespace {

constexpr char request[] = "reopen\n";
constexpr char answer[] = "ok\n";

}  // namespace

ReopenChannel::Place ReopenChannel::standardPlace() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return {{}, QStringLiteral("the user has no runtime folder of their own")};
    if (QString why = refusal(folder); !why.isEmpty()) return {{}, why};
    return {QDir(folder).filePath(QStringLiteral("dev.morvane.fancontrol.reopen")), {}};
}

QString ReopenChannel::refusal(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return QStringLiteral("the runtime folder %1 cannot be examined: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISLNK(info.st_mode)) return QStringLiteral("the runtime folder %1 is a symbolic link").arg(folder);
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("the runtime folder %1 is not a folder").arg(folder);
    if (info.st_uid != ::geteuid()) {
        return QStringLiteral("the runtime folder %1 belongs to user %2").arg(folder).arg(info.st_uid);
    }
    if ((info.st_mode & 07777) != S_IRWXU) {
        return QStringLiteral("the runtime folder %1 has mode %2, not 0700")
            .arg(folder)
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return {};
}

ReopenChannel::ReopenChannel(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

ReopenChannel::~ReopenChannel() {
    if (server_) server_->close();
}

bool ReopenChannel::askRunningInstance(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine() == answer;
}

bool ReopenChannel::listen() {
    if (server_) return true;
    auto* server = new QLocalServer(this);
    // No socket options: with them Qt binds elsewhere and renames the socket
    // into place, which would replace a running instance's socket. The folder
    // is the user's alone (standardPlace refuses any other).
    if (!server->listen(name_)) {
        // A socket nobody can connect to is a file left by an instance that
        // did not end cleanly; one that takes connections, even a busy one
        // that has not answered yet, keeps it.
        QLocalSocket probe;
        probe.connectToServer(name_);
        const bool taken = probe.waitForConnected(500);
        probe.abort();
        if (taken || !QLocalServer::removeServer(name_) || !server->listen(name_)) {
            delete server;
            return false;
        }
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine() != request) {
                        socket->disconnectFromServer();
                        return;
                    }
                    socket->write(answer);
                    socket->flush();
                    emit reopen();
                }
                // Nothing but short requests comes here.
                if (socket->bytesAvailable() > 64) socket->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace morvane
