// SPDX-License-Identifier: MIT
#ifndef MIMESOURCEFACTORY_H
#define MIMESOURCEFACTORY_H

#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <memory>

class QMimeData;

// A store of named data sources, looked up by name. One instance, the default factory, is
// the process-wide place to look: it answers from its own store first, then asks each
// factory added to it in the order they were added. The default factory also serves the
// images of every rich text in the process, so <img src="name"> finds what it holds.
class MimeSourceFactory
{
public:
    MimeSourceFactory();
    virtual ~MimeSourceFactory();
    MimeSourceFactory(const MimeSourceFactory &) = delete;
    MimeSourceFactory &operator=(const MimeSourceFactory &) = delete;

    // Created on first use, which may be during static initialisation: it needs no
    // application object. It lives until the process ends.
    static MimeSourceFactory *defaultFactory();
    // Adds factory to the default factory's list once (null is ignored); the caller keeps
    // ownership and must remove it before deleting it.
    static void addFactory(MimeSourceFactory *factory);
    static void removeFactory(MimeSourceFactory *factory);
    // The factories added to the default factory, in order.
    static QList<MimeSourceFactory *> factories();

    // The source stored under name, owned by this factory, or null. The default factory
    // goes on to ask the factories added to it.
    virtual const QMimeData *data(const QString &name) const;
    // Stores image under name, replacing (and releasing) what was stored there.
    virtual void setImage(const QString &name, const QImage &image);

private:
    const QMimeData *storedData(const QString &name) const;

    std::map<QString, std::unique_ptr<QMimeData>> m_store;
    QList<MimeSourceFactory *> m_factories;
};

#endif // MIMESOURCEFACTORY_H
