/*
 * Captures signals by overriding qt_metacall instead of declaring slots. Qt calls it for each
 * emission with the number the constructor connected; it looks up the signal's name and parameter
 * types and appends a copy of the values to m_emissions, which the readers search.
 */
#include "SignalRecorder.h"

#include <QMetaMethod>

// The recorder has no meta-object of its own: signal i of the source is
// connected to the recorder's method QObject's-method-count + i, which
// qt_metacall below receives as that number.
SignalRecorder::SignalRecorder(QObject* source)
    : m_pSourceMeta(source->metaObject())
{
    const int base = QObject::staticMetaObject.methodCount();
    for (int i = 0; i < m_pSourceMeta->methodCount(); ++i)
        if (m_pSourceMeta->method(i).methodType() == QMetaMethod::Signal)
            QMetaObject::connect(source, i, this, base + i, Qt::DirectConnection);
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    // QObject subtracts its own method count, so a call for base + 7 comes back as 7, the source's
    // method index. A negative result means QObject handled the call itself.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    const QMetaMethod signal = m_pSourceMeta->method(id);
    Emission emission{signal.name(), {}};
    for (int p = 0; p < signal.parameterCount(); ++p) {
        const int type = signal.parameterType(p);
        // args[0] is the place for a return value, so parameter p is at p + 1. The variant copies
        // it, as the pointer is valid only during the emission.
        emission.args.append(type == QMetaType::UnknownType ? QVariant() : QVariant(type, args[p + 1]));
    }
    m_emissions.push_back(emission);
    return -1;
}

QStringList SignalRecorder::Names() const
{
    QStringList names;
    for (const Emission& e : m_emissions)
        names << QString::fromLatin1(e.name);
    return names;
}

int SignalRecorder::Count(const char* name) const
{
    return Names().count(QString::fromLatin1(name));
}

std::vector<QVariantList> SignalRecorder::Args(const char* name) const
{
    std::vector<QVariantList> out;
    for (const Emission& e : m_emissions)
        if (e.name == name)
            out.push_back(e.args);
    return out;
}
