#include "MorvaneFanControl/screens/windows/ReopenChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace morvane {
namespace {

constexpr char request[] = "reopen\n";
constexpr char answer[] = "ok\n";

}  // namespace

QString ReopenChannel::standardName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("dev.morvane.fancontrol.reopen"));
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
    // into place, which would replace a running instance's socket. The runtime
    // folder is the user's alone (mode 0700).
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
