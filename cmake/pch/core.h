// Precompiled for the layers on Qt Core: Qt Core's common classes and QCoro's tasks.
#pragma once

#include "protocol.h"

#include <coroutine>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
