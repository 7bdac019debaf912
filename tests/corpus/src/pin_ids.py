"""Makes a producer's output reproducible where the producer itself cannot:
overwrites the trailer /ID and /DocChecksum, the document dates and XMP UUIDs in place, each
with a value of the same length, so that no offset in the file moves.

Usage: python3 pin_ids.py FILE.pdf DATE14
DATE14 is the date to write, as YYYYMMDDHHMMSS.
"""
import hashlib
import re
import sys


def main(path, date14):
    data = open(path, "rb").read()
    seed = hashlib.md5(path.rsplit("/", 1)[-1].encode()).hexdigest().upper()

    def fixed_hex(match):
        n = len(match.group(1))
        return b"<" + (seed * (n // 32 + 1))[:n].encode() + b">"

    def pin_id(match):
        return re.sub(rb"<([0-9A-Fa-f]+)>", fixed_hex, match.group(0))

    data = re.sub(rb"/ID\s*\[\s*<[0-9A-Fa-f]+>\s*<[0-9A-Fa-f]+>\s*\]", pin_id, data)
    data = re.sub(rb"/DocChecksum\s*/([0-9A-Fa-f]{32})",
                  lambda m: m.group(0)[: -32] + seed.encode(), data)
    data = re.sub(rb"(/(?:CreationDate|ModDate)\s*\(D:)[0-9]{14}",
                  lambda m: m.group(1) + date14.encode(), data)
    data = re.sub(rb"uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}",
                  b"uuid:" + "{}-{}-{}-{}-{}".format(seed[0:8], seed[8:12], seed[12:16],
                                                     seed[16:20], seed[20:32]).lower().encode(),
                  data)
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
