// Precompiled for the layers on Qt Network: the REST client's classes and QCoro's network replies.
#pragma once

#include "core.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>
