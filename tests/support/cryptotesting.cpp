/*
 * Lowers the cipher's key-derivation cost for a scope and lists content sizes at the edges of
 * chunked encryption.
 */
#include "support/cryptotesting.h"

#include <QTest>

namespace CryptoTesting {

LowestKeyCost::LowestKeyCost()
{
    Cipher::setWriteParamsForTesting(Cipher::LowestParams);
}

LowestKeyCost::~LowestKeyCost()
{
    // Clearing the override when the object goes away restores the normal cost.
    Cipher::setWriteParamsForTesting(std::nullopt);
}

void addContentSizeRows()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1);
    // With the image prefix added, this size fills exactly one chunk; the next row spills one byte
    // over.
    QTest::newRow("image fills one chunk") << Cipher::ChunkSize - Cipher::Image::PrefixSize;
    QTest::newRow("image one over a chunk") << Cipher::ChunkSize - Cipher::Image::PrefixSize + 1;
    QTest::newRow("chunk - 1") << Cipher::ChunkSize - 1;
    QTest::newRow("chunk") << Cipher::ChunkSize;
    QTest::newRow("chunk + 1") << Cipher::ChunkSize + 1;
    QTest::newRow("two chunks") << 2 * Cipher::ChunkSize;
    QTest::newRow("read block") << Cipher::BlockSize;
    QTest::newRow("3 MiB and some") << (qsizetype(3) << 20) + 12345;
}

} // namespace CryptoTesting
