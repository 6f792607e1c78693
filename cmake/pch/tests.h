// Precompiled for the test binaries: the layers' headers of Qt Core and Network, GoogleTest and the
// Qt Test helpers the tests use.
#pragma once

#include "network.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
