/*
 * Keeps the stamp (identity and content digest) of the page file as the page on screen last read
 * or wrote it, and decides whether the disk now holds another version and what to ask about it.
 * load and afterWriting make stamps that the register hands to setFile. look checks the file's
 * identity first and reads the whole file only when that differs, then compares content. noticed
 * and beforeSave filter what look found by the digests that asked, keptMine and merged remember,
 * and setFile forgets them when the path changes.
 */
#include "register/logic/pageondisk.h"

PageOnDisk::Read PageOnDisk::load(const QString &path)
{
    Read read;
    // The stamp is taken before the page is loaded, so a replacement between the two reads shows
    // up in the identity check below.
    const FileStamp::Read before = FileStamp::read(path, PageFile::MaxSize);
    read.page = RegisterFile::load(path);
    read.stamp = before.stamp;
    // Replaced between the two reads: which version is on screen is not
    // known, and the next look will say the file changed.
    if (!before.result || !FileStamp::identify(path).sameIdentity(before.stamp)) {
        read.stamp.device = read.stamp.inode = 0;
        read.stamp.digest.clear();
    }
    return read;
}

FileStamp PageOnDisk::afterWriting(const QString &path, const QByteArray &written)
{
    FileStamp stamp = now(path);
    const QByteArray digest = FileStamp::digestOf(written);
    // A mismatch means the file holds other bytes than those just written, or could not be read;
    // the stamp then carries the written bytes' digest with device and inode zeroed, describing
    // what this page wrote rather than what is there.
    if (stamp.digest != digest) {
        stamp.exists = true;
        stamp.device = stamp.inode = 0;
        stamp.digest = digest;
    }
    return stamp;
}

FileStamp PageOnDisk::now(const QString &path)
{
    return FileStamp::read(path, PageFile::MaxSize).stamp;
}

void PageOnDisk::setFile(const QString &path, const FileStamp &stamp)
{
    // Only a new path forgets the remembered digests; setting the same path again, as after a
    // save, keeps them.
    if (path != m_path) {
        m_asked.clear();
        m_kept.clear();
    }
    m_path = path;
    m_stamp = stamp;
}

PageOnDisk::Look PageOnDisk::look()
{
    Look look;
    if (m_path.isEmpty())
        return look;
    const FileStamp identity = FileStamp::identify(m_path);
    // A missing file, or one whose identity still matches, is no change, and nothing is read.
    if (!identity.exists || identity.sameIdentity(m_stamp))
        return look;
    const FileStamp::Read read = FileStamp::read(m_path, PageFile::MaxSize);
    if (!read.result)
        return look;
    if (read.stamp.sameContent(m_stamp)) {
        // The same page in another file (a sync tool's rename, a touch):
        // the page's own from now on, so it is not read again.
        m_stamp = read.stamp;
        return look;
    }
    look.changed = true;
    look.disk = read.stamp;
    return look;
}

PageOnDisk::Question PageOnDisk::noticed(const Look &look, bool unsavedEdits) const
{
    // beforeSave leaves out m_asked, so a version the user only declined to load is asked about
    // again before a save would overwrite it.
    if (!look.changed || look.disk.digest == m_asked || look.disk.digest == m_kept)
        return Question::None;
    return question(unsavedEdits);
}

PageOnDisk::Question PageOnDisk::beforeSave(const Look &look, bool unsavedEdits) const
{
    if (!look.changed || look.disk.digest == m_kept)
        return Question::None;
    return question(unsavedEdits);
}

void PageOnDisk::asked(const FileStamp &disk)
{
    m_asked = disk.digest;
}

void PageOnDisk::keptMine(const FileStamp &disk)
{
    // Setting both digests silences noticed and beforeSave for this version.
    m_asked = m_kept = disk.digest;
}

void PageOnDisk::merged(const FileStamp &disk)
{
    // Adopting the disk stamp makes look report no change until the file changes again.
    m_stamp = disk;
    m_asked = disk.digest;
}
