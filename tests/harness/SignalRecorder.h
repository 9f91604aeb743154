// Records every signal an object emits, in order, with its arguments.
//
// It connects directly to each signal of the object's class, so the
// emissions are recorded as they happen, before the emitting call returns.
// Arguments of types the meta-type system does not know are recorded as
// invalid variants.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <vector>

class SignalRecorder : public QObject
{
public:
    struct Emission
    {
        QByteArray name; // without the parameter list
        QVariantList args;
    };

    explicit SignalRecorder(QObject* source);

    const std::vector<Emission>& Emissions() const { return m_emissions; }
    // The names of the emitted signals in order.
    QStringList Names() const;
    int Count(const char* name) const;
    // The arguments of each emission of one signal, in order.
    std::vector<QVariantList> Args(const char* name) const;
    void Clear() { m_emissions.clear(); }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override;

private:
    const QMetaObject* m_pSourceMeta;
    std::vector<Emission> m_emissions;
};
