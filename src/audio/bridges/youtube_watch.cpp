#include "audio/bridges/youtube_watch.h"

namespace fc::audio {

namespace {

// Numbers go into the scripts in the C locale, never with a group separator.
QString jsNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// Runs `body` with `v` bound to the page's first video element, if there is one.
QString onFirstVideo(const QString& body)
{
    return QStringLiteral("(function(){try{var v=document.querySelector('video');if(!v)return;") + body
           + QStringLiteral("}catch(e){}})();");
}

} // namespace

VideoSiteSettings VideoSiteSettings::defaults()
{
    return {.origin = QUrl(QStringLiteral("https://www.youtube.com")),
            .consentCookie = QStringLiteral("CAESEwgDEgk0ODE3Nzk3MjQaAmVuIAEaBgiA_LyaBg")};
}

QUrl VideoSiteSettings::watchUrl(const QString& videoId) const
{
    QUrl url = origin;
    url.setPath(QStringLiteral("/watch"));
    // Encoded whole, so an id can never add a parameter of its own.
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(videoId)));
    url.setFragment({});
    return url;
}

QUrl VideoSiteSettings::accountUrl() const
{
    QUrl url = origin;
    url.setPath(QStringLiteral("/account"));
    url.setQuery(QString());
    url.setFragment({});
    return url;
}

bool VideoSiteSettings::isWatchPage(const QUrl& url) const
{
    return url.isValid() && url.scheme() == origin.scheme() && url.host() == origin.host()
           && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
                  == origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80)
           && url.path() == QLatin1String("/watch");
}

QString watchCommandJs(WatchCommand command, double value)
{
    switch (command) {
    case WatchCommand::pause:
        return onFirstVideo(QStringLiteral("v.pause();"));
    case WatchCommand::play:
        return onFirstVideo(QStringLiteral("var p=v.play();if(p&&p.catch)p.catch(function(){});"));
    case WatchCommand::seek:
        return onFirstVideo(QStringLiteral("v.currentTime=%1;").arg(jsNumber(value)));
    case WatchCommand::volume:
        return onFirstVideo(QStringLiteral("v.volume=%1;").arg(jsNumber(value)));
    case WatchCommand::rate:
        return onFirstVideo(QStringLiteral("v.playbackRate=%1;").arg(jsNumber(value)));
    }
    return {};
}

QString watchShimJs(double startSeconds)
{
    // The flag lives on the isolated world's window, so it holds exactly as long as the document.
    return QStringLiteral(R"js((function(){
var s=%1;
function go(){
  var v=document.querySelector('video');
  if(!v){setTimeout(go,300);return;}
  try{var t=v.currentTime||0;if(s>1&&Math.abs(t-s)>1.5)v.currentTime=s;}catch(e){}
  try{var p=v.play();if(p&&p.catch)p.catch(function(){});}catch(e){}
  if(window.__floorcastytInstalled)return;
  window.__floorcastytInstalled=true;
  var ms=function(x){return isFinite(x)&&x>0?Math.round(x*1000):0;};
  var report=function(){
    try{window.floorcastNative.callHandler('%2',{positionMs:ms(v.currentTime),durationMs:ms(v.duration),paused:!!v.paused,ended:!!v.ended});}catch(e){}
  };
  ['play','pause','ended','timeupdate'].forEach(function(n){v.addEventListener(n,report);});
  setInterval(report,500);
  report();
}
go();
})();)js")
        .arg(jsNumber(startSeconds), QLatin1String(kWatchStateHandler));
}

} // namespace fc::audio
