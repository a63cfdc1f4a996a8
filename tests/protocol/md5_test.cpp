/*
 * Checks the Md5 class against known digests: the one-shot static Of, incremental Update calls
 * split at many sizes, a million-byte stream, Reset, and the order of the digest bytes. Each test
 * either hashes in one call with Of, or builds an Md5, feeds it through Update and reads Digest.
 * ToHex turns the 16 digest bytes into text that is compared against lowercase hex strings.
 */
#include "Protocol/Common/Md5.h"

#include <QtTest>

#include <string>

class Md5Test : public QObject
{
    Q_OBJECT

    static std::string md5Hex(const std::string &text)
    {
        // The cast lets std::string text reach the byte-pointer API; the length comes from size(),
        // so embedded zero bytes are hashed too.
        return Md5::ToHex(Md5::Of(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    }

private slots:
    // The test suite printed in RFC 1321, appendix A.5.
    void rfcSuite_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("alphanumeric")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("eight times 1234567890")
            << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void rfcSuite()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        // The digest is compared as text, so the case of each hex letter must match exactly.
        QCOMPARE(QByteArray::fromStdString(md5Hex(input.toStdString())), digest);
    }

    // Digest bytes come out in RFC order: the first byte is the low byte of state word A.
    void digestByteOrder()
    {
        // Zero bytes from a null pointer: the expected d4 and 7e are the first and last bytes of
        // the empty-message digest in the suite above.
        Md5::DigestBytes d = Md5::Of(nullptr, 0);
        QCOMPARE(int(d[0]), 0xd4);
        QCOMPARE(int(d[15]), 0x7e);
    }

    // A file travels in chunks of any size: every split gives the one-shot digest,
    // including splits right at the 56- and 64-byte padding boundaries.
    void chunkedEqualsWhole()
    {
        std::string data;
        for (int i = 0; i < 1300; ++i)
            data.push_back(char((i * 7 + 3) & 0xFF));
        const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());

        // 55 bytes leave room for the 8-byte length in one block, 56 to 63 force a second padding
        // block, and 64 fills a block exactly.
        for (size_t total : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1300u}) {
            const Md5::DigestBytes whole = Md5::Of(bytes, total);
            for (size_t chunk : {1u, 3u, 55u, 64u, 65u, 512u}) {
                Md5 md5;
                // The last piece shrinks to what remains: total 57 with chunk 55 feeds 55 bytes,
                // then 2.
                for (size_t off = 0; off < total; off += chunk)
                    md5.Update(bytes + off, std::min(chunk, total - off));
                QVERIFY2(md5.Digest() == whole,
                         qPrintable(QString("total %1 chunk %2").arg(total).arg(chunk)));
            }
        }
    }

    // A million 'a's: the usual long-message check (bit count past 2^23).
    void millionA()
    {
        Md5 md5;
        std::string block(1000, 'a');
        // 1000 calls of 1000 bytes give 1,000,000 bytes, which is 8,000,000 bits.
        for (int i = 0; i < 1000; ++i)
            md5.Update(reinterpret_cast<const uint8_t *>(block.data()), block.size());
        QCOMPARE(QByteArray::fromStdString(Md5::ToHex(md5.Digest())),
                 QByteArray("7707d6ae4e027c70eea2a935c2296f21"));
    }

    void resetStartsOver()
    {
        Md5 md5;
        md5.Update(reinterpret_cast<const uint8_t *>("xyz"), 3);
        // The expected value is the plain "abc" digest, so nothing from "xyz" may carry over.
        md5.Reset();
        md5.Update(reinterpret_cast<const uint8_t *>("abc"), 3);
        QCOMPARE(QByteArray::fromStdString(Md5::ToHex(md5.Digest())),
                 QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    }
};

QTEST_GUILESS_MAIN(Md5Test)
#include "md5_test.moc"
