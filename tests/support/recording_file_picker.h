#pragma once
// FilePicker double: records every request and answers with the files (or folder) scripted for the
// next pick, or nothing (cancelled) when none is scripted.

#include "ui/pickers/file_picker.h"

#include <deque>

namespace fc::test {

class RecordingFilePicker final : public ui::FilePicker {
public:
    QCoro::Task<std::optional<QList<DropItem>>> pickFiles(QWidget*, ui::FilePickRequest request) override
    {
        m_requests.append(request);
        std::optional<QList<DropItem>> answer;
        if (!m_files.empty()) {
            answer = std::move(m_files.front());
            m_files.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickDirectory(QWidget*, QString title) override
    {
        m_directoryTitles.append(title);
        std::optional<QString> answer;
        if (!m_directories.empty()) {
            answer = m_directories.front();
            m_directories.pop_front();
        }
        co_return answer;
    }

    // The next file pick's answer; nothing means cancelled.
    void answerFiles(std::optional<QList<DropItem>> files) { m_files.push_back(std::move(files)); }
    void answerDirectory(std::optional<QString> path) { m_directories.push_back(std::move(path)); }
    const QList<ui::FilePickRequest>& requests() const { return m_requests; }
    const QStringList& directoryTitles() const { return m_directoryTitles; }

private:
    std::deque<std::optional<QList<DropItem>>> m_files;
    std::deque<std::optional<QString>> m_directories;
    QList<ui::FilePickRequest> m_requests;
    QStringList m_directoryTitles;
};

} // namespace fc::test
