#include "output/CheckUpdateThreadUnit.h"

#include "documents/Endpoints.h"
#include "documents/IniFile.h"
#include "documents/ProjectDir.h"

#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

// What the worker thread owns for one download. The multi handle is made on
// the GUI thread so that Cancel() can wake the worker at any time.
struct TCheckUpdateThread::Transfer {
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled{false};
    QByteArray address;
    QByteArray trusted;
    QString tempFolder;
    long timeoutMs = 15000;
    QByteArray body;

    Transfer() : multi(curl_multi_init()) {}
    ~Transfer() { curl_multi_cleanup(multi); }
};

namespace {

// Takes the body up to the limit; a short count makes libcurl end the
// transfer with an error at the first byte past it.
size_t TakeBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<TCheckUpdateThread::Transfer*>(user);
    const size_t bytes = size * count;
    const size_t room = size_t(TCheckUpdateThread::kMaxReplyBytes - transfer.body.size());
    if (transfer.cancelled || bytes > room)
        return 0;
    transfer.body.append(data, qsizetype(bytes));
    return bytes;
}

// Called by libcurl while it waits as well as while it reads.
int GoOn(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TCheckUpdateThread::Transfer*>(user)->cancelled ? 1 : 0;
}

// The requests of one download, redirects included.
struct RequestChain {
    CURL* easy = nullptr;
    bool onHttps = false;
};

// Runs before every request of a download, each redirect's too: once the
// download has been on https, no request goes out over plain http, however
// the download began.
int NeverBackToHttp(void* user, char*, char*, int, int)
{
    auto& chain = *static_cast<RequestChain*>(user);
    char* url = nullptr;
    if (curl_easy_getinfo(chain.easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return CURL_PREREQFUNC_ABORT;
    const bool https = qstrnicmp(url, "https:", 6) == 0;
    if (chain.onHttps && !https)
        return CURL_PREREQFUNC_ABORT;
    chain.onHttps = chain.onHttps || https;
    return CURL_PREREQFUNC_OK;
}

// True when the version file came whole with status 200.
bool Download(TCheckUpdateThread::Transfer& transfer)
{
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    const bool https = transfer.address.startsWith("https:");
    RequestChain chain{easy, false};
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    curl_easy_setopt(easy, CURLOPT_URL, transfer.address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, NeverBackToHttp);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &chain);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(TCheckUpdateThread::kMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, transfer.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(TCheckUpdateThread::kMaxReplyBytes));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A cancelled name lookup is left to finish on its own thread rather
    // than waited for.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    if (!transfer.trusted.isEmpty()) {
        curl_blob blob{transfer.trusted.data(), size_t(transfer.trusted.size()), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Grinvale");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, GoOn);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

    CURLcode outcome = CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(transfer.multi, easy) == CURLM_OK) {
        while (!transfer.cancelled) {
            int running = 0;
            if (curl_multi_perform(transfer.multi, &running) != CURLM_OK)
                break;
            if (running == 0) {
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(transfer.multi, &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                        outcome = message->data.result;
                break;
            }
            // Woken early by Cancel(); libcurl shortens the wait to its own timers.
            if (curl_multi_poll(transfer.multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }
        curl_multi_remove_handle(transfer.multi, easy);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return outcome == CURLE_OK && status == 200 && !transfer.cancelled;
}

} // namespace

TCheckUpdateThread::TCheckUpdateThread(QObject* parent) : QObject(parent)
{
    connect(this, &TCheckUpdateThread::Downloaded, this, &TCheckUpdateThread::Deliver, Qt::QueuedConnection);
}

TCheckUpdateThread::~TCheckUpdateThread()
{
    Cancel();
    if (worker_.joinable())
        worker_.join();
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
    if (running_ || worker_.joinable())
        return;
    running_ = true;
    Version.clear();
    ReleaseDate.clear();
    BodyBytesHeld = 0;
    const QUrl url(address, QUrl::StrictMode);
    if (!endpoints::IsWebAddress(url)) {
        // Reported from the event loop like every other outcome.
        emit Downloaded(false, QString(), QString(), 0);
        return;
    }
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    transfer_ = std::make_unique<Transfer>();
    if (initialised != CURLE_OK || !transfer_->multi) {
        emit Downloaded(false, QString(), QString(), 0);
        return;
    }
    transfer_->address = url.toEncoded();
    transfer_->tempFolder = ProjectDir().AppDataDir;
    transfer_->timeoutMs = TimeoutMs;
    transfer_->trusted = TrustedCertificates;
    worker_ = std::thread([this, transfer = transfer_.get()] {
        QString version;
        QString date;
        const bool downloaded = Download(*transfer);
        const bool success =
            downloaded && ReadVersionInfo(transfer->body, transfer->tempFolder, version, date);
        const qint64 held = transfer->body.size();
        transfer->body = QByteArray();
        // Queued to this object's thread; a pending delivery goes with the
        // object when it is destroyed first.
        emit Downloaded(success, version, date, held);
    });
}

void TCheckUpdateThread::Cancel()
{
    if (!transfer_)
        return;
    transfer_->cancelled = true;
    curl_multi_wakeup(transfer_->multi);
}

void TCheckUpdateThread::Deliver(bool success, const QString& version, const QString& date, qint64 bodyBytesHeld)
{
    if (worker_.joinable())
        worker_.join(); // it has sent its outcome and is ending
    running_ = false;
    Success = success;
    Version = success ? version : QStringLiteral("0");
    ReleaseDate = success ? date : QStringLiteral("0");
    BodyBytesHeld = bodyBytesHeld;
    emit Terminated();
}
