/*
 * Helpers shared by tests: paths into the fixture folder given by the VELLORA_FIXTURES macro,
 * whole-file reads and writes, and copies of fixtures in a temporary folder that tests may change.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vellora::test {

inline QString fixture_path(const QString &name)
{
    return QStringLiteral(VELLORA_FIXTURES) + u'/' + name;
}

inline QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A private copy of a fixture in a temporary folder, so a test can change it.
class FixtureCopies
{
public:
    QString copy(const QString &fixture, const QString &as = {})
    {
        const QString target = dir.filePath(as.isEmpty() ? QFileInfo(fixture).fileName() : as);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so an earlier copy under the same name is removed first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(fixture_path(fixture), target)) << fixture.toStdString();
        // Owner-writable, so the copy can be changed even when the fixture is read-only.
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return target;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace vellora::test
