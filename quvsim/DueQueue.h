#pragma once

#include <QtGlobal>
#include <queue>
#include <utility>
#include <vector>

namespace quvsim {

// What is to happen at a later time, taken out when its time has come: the earliest
// first, and of those due at the same time the one put in first. Times are any one
// clock's nanoseconds; the queue never reads a clock itself.
template <typename T>
class DueQueue {
public:
    void push(qint64 dueNs, T item) { m_items.push(Entry{dueNs, m_sequence++, std::move(item)}); }

    bool isEmpty() const { return m_items.empty(); }
    qsizetype size() const { return qsizetype(m_items.size()); }
    // The time of the earliest item; only while the queue is not empty.
    qint64 nextDueNs() const { return m_items.top().dueNs; }

    // Every item due at nowNs or before, in the order they are due.
    std::vector<T> takeDue(qint64 nowNs)
    {
        std::vector<T> due;
        while (!m_items.empty() && m_items.top().dueNs <= nowNs) {
            // top() is const; the entry leaves the queue right after its item is moved out.
            due.push_back(std::move(const_cast<Entry &>(m_items.top()).item));
            m_items.pop();
        }
        return due;
    }

private:
    struct Entry {
        qint64 dueNs;
        quint64 sequence;
        T item;
    };
    struct Later {
        bool operator()(const Entry &a, const Entry &b) const
        {
            return a.dueNs != b.dueNs ? a.dueNs > b.dueNs : a.sequence > b.sequence;
        }
    };

    std::priority_queue<Entry, std::vector<Entry>, Later> m_items;
    quint64 m_sequence = 0;
};

} // namespace quvsim
