#include "output/CheckUpdateThreadUnit.h"

#include "documents/IniFile.h"
#include "documents/ProjectDir.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

TCheckUpdateThread::TCheckUpdateThread(QObject* parent) : QObject(parent)
{
    network_ = new QNetworkAccessManager(this);
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] {
        if (reply_)
            reply_->abort();
    });
}

TCheckUpdateThread::~TCheckUpdateThread()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool TCheckUpdateThread::ReadVersionInfo(const QByteArray& text, const QString& tempFolder, QString& version,
                                         QString& date)
{
    version = QStringLiteral("0");
    date = QStringLiteral("0");
    // A file of its own per check, so two checks never share one; it goes
    // when the check has read it.
    QTemporaryFile temp(tempFolder + QStringLiteral("/versiontmp-XXXXXX.txt"));
    if (!temp.open() || temp.write(text) != text.size() || !temp.flush())
        return false;
    const IniFile ini(temp.fileName());
    if (!ini.ReadOk())
        return false;
    version = ini.ReadString(QStringLiteral("General"), QStringLiteral("Version"), QStringLiteral("0"));
    date = ini.ReadString(QStringLiteral("General"), QStringLiteral("ReleaseDate"), QStringLiteral("0"));
    return version != QLatin1String("0") && date != QLatin1String("0");
}

void TCheckUpdateThread::Start(const QString& address)
{
    Version.clear();
    ReleaseDate.clear();
    received_.clear();
    tooLarge_ = false;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported from the event loop like every other outcome.
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        received_ += reply_->readAll();
        if (received_.size() > kMaxReplyBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        received_ += reply_->readAll();
        const bool ok = reply_->error() == QNetworkReply::NoError && !tooLarge_;
        Finish(ok);
    });
    timeout_->start(TimeoutMs);
}

void TCheckUpdateThread::Finish(bool downloaded)
{
    timeout_->stop();
    if (reply_) {
        reply_->deleteLater();
        reply_ = nullptr;
    }
    Success = downloaded && ReadVersionInfo(received_, ProjectDir().AppDataDir, Version, ReleaseDate);
    if (!downloaded) {
        Version = QStringLiteral("0");
        ReleaseDate = QStringLiteral("0");
    }
    received_.clear();
    emit Terminated();
}
