#include "vdtr/key_repeat_filter.h"

std::vector<KeyEdge> KeyRepeatFilter::Take(const KeyEdge &edge, bool flaggedRepeat)
{
    std::vector<KeyEdge> out;
    if (m_heldRelease) {
        const KeyEdge held = *m_heldRelease;
        const bool repeatPair = edge.pressed && edge.key == held.key && held.timestamp != 0 &&
                                edge.timestamp == held.timestamp;
        if (repeatPair) {
            m_heldRelease.reset();
            return out;
        }
        out.push_back(*Flush());
    }
    if (edge.pressed) {
        // A flagged press belongs to a key held down since before it, even when its first
        // press went to another window.
        const bool fresh = m_down.insert(edge.key).second;
        if (fresh && !flaggedRepeat)
            out.push_back(edge);
        return out;
    }
    // A flagged release is one the toolkit saw the repeat's press behind.
    if (!flaggedRepeat)
        m_heldRelease = edge;
    return out;
}

std::optional<KeyEdge> KeyRepeatFilter::Flush()
{
    std::optional<KeyEdge> held;
    held.swap(m_heldRelease);
    if (held)
        m_down.erase(held->key);
    return held;
}

std::vector<int> KeyRepeatFilter::Reset()
{
    m_heldRelease.reset();
    std::vector<int> down(m_down.begin(), m_down.end());
    m_down.clear();
    return down;
}
