/*
 * Turns raw key events into single presses and releases. Take keeps the keys that are down in
 * m_down and holds one release back. Flush lets the held release go when no pair press came, and
 * Reset gives up every key that is down.
 */
#include "vdtr/key_repeat_filter.h"

KeyEdge KeyRepeatFilter::ofKeyDown(const KeyEdge &edge) const
{
    if (edge.scanCode == 0)
        return edge;
    // Matched by scan code, so the release of a key whose symbol a modifier changed still finds
    // the press it belongs to.
    for (const auto &[key, scanCode] : m_down) {
        if (scanCode == edge.scanCode) {
            KeyEdge same = edge;
            same.key = key;
            return same;
        }
    }
    return edge;
}

std::vector<KeyEdge> KeyRepeatFilter::Take(const KeyEdge &event, bool flaggedRepeat)
{
    const KeyEdge edge = ofKeyDown(event);
    std::vector<KeyEdge> out;
    if (m_heldRelease) {
        const HeldRelease held = *m_heldRelease;
        const bool sameTime = held.edge.timestamp != 0 && edge.timestamp == held.edge.timestamp;
        // This is a pair press: nothing goes out and the key stays down. For example, a release of
        // A at 500 followed by a press of A at 500.
        if (edge.pressed && edge.key == held.edge.key && (held.flagged || sameTime)) {
            m_heldRelease.reset();
            return out;
        }
        if (const auto released = Flush())
            out.push_back(*released);
    }
    if (edge.pressed) {
        // A press of a key that is already down is a repeat and emits nothing.
        if (m_down.emplace(edge.key, edge.scanCode).second)
            out.push_back(edge);
        return out;
    }
    m_heldRelease = HeldRelease{edge, flaggedRepeat};
    return out;
}

std::optional<KeyEdge> KeyRepeatFilter::Flush()
{
    std::optional<HeldRelease> held;
    held.swap(m_heldRelease);
    if (!held || m_down.erase(held->edge.key) == 0)
        return std::nullopt;
    return held->edge;
}

std::vector<int> KeyRepeatFilter::Reset()
{
    m_heldRelease.reset();
    std::vector<int> down;
    for (const auto &entry : m_down)
        down.push_back(entry.first);
    m_down.clear();
    return down;
}
