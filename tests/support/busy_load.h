#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace vellora::test {

// Busy-loop processes that keep the machine's cores loaded while they live (two load both cores
// of a two-core machine).
class BusyLoad
{
public:
    explicit BusyLoad(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            auto *loop = new QProcess();
            loop->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loops_.emplace_back(loop);
        }
    }
    ~BusyLoad()
    {
        for (const std::unique_ptr<QProcess> &loop : loops_) {
            loop->kill();
            loop->waitForFinished(2000);
        }
    }
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

} // namespace vellora::test
