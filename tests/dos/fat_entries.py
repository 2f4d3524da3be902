"""Reads and writes the directory entries of a FAT12 image byte by byte.

mtools only makes names DOS itself would make. A damaged disk, or another
system, can leave others ("...", a backslash inside a name, lower-case
letters); these helpers rename an entry in place, and list every entry by
its raw 11-byte name, following clusters rather than names, so a listing
sees exactly what is on the disk.
"""

import struct

ENTRY_SIZE = 32
ATTR_DIRECTORY = 0x10
ATTR_VOLUME = 0x08
DELETED = 0xE5
DOT = b".          "
DOTDOT = b"..         "


def raw_name(name):
    """Returns the 11-byte field for an ordinary 8.3 name: "A.TXT" gives
    b"A       TXT"."""
    base, _, extension = name.partition(".")
    return base.encode("latin-1").ljust(8) + extension.encode("latin-1").ljust(3)


class Fat12:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as handle:
            self.data = bytearray(handle.read())
        (self.sector, self.cluster_sectors, reserved, fats, root_entries, _total, _media,
         fat_sectors) = struct.unpack_from("<HBHBHHBH", self.data, 11)
        self.fat = reserved * self.sector
        self.root = self.fat + fats * fat_sectors * self.sector
        self.root_size = root_entries * ENTRY_SIZE
        self.clusters = self.root + self.root_size
        self.cluster_size = self.cluster_sectors * self.sector

    def next_cluster(self, cluster):
        value = struct.unpack_from("<H", self.data, self.fat + cluster * 3 // 2)[0]
        return value >> 4 if cluster & 1 else value & 0xFFF

    def chain(self, cluster):
        """Returns the clusters of a chain, in order."""
        seen = []
        while 2 <= cluster < 0xFF0 and cluster not in seen:
            seen.append(cluster)
            cluster = self.next_cluster(cluster)
        return seen

    def _slots(self, cluster):
        """Yields the offset of every entry slot of a directory (0: the root)."""
        if cluster == 0:
            yield from range(self.root, self.root + self.root_size, ENTRY_SIZE)
            return
        for number in self.chain(cluster):
            start = self.clusters + (number - 2) * self.cluster_size
            yield from range(start, start + self.cluster_size, ENTRY_SIZE)

    def _entries(self, cluster):
        """Yields (offset, name, attributes, first cluster, size) of the live
        entries of a directory, "." and ".." and volume labels left out."""
        for offset in self._slots(cluster):
            name = bytes(self.data[offset:offset + 11])
            if name[0] == 0:
                return
            attributes = self.data[offset + 11]
            if name[0] == DELETED or attributes & ATTR_VOLUME or name in (DOT, DOTDOT):
                continue
            first, size = struct.unpack_from("<HI", self.data, offset + 26)
            yield offset, name, attributes, first, size

    def _find(self, names):
        cluster = 0
        found = None
        for name in names:
            for entry in self._entries(cluster):
                if entry[1] == name:
                    found = entry
                    break
            else:
                raise KeyError(f"no entry {name!r} below {names!r}")
            cluster = found[3]
        return found

    def dot_entries(self, names):
        """Returns [(offset, 32 bytes)] for every live entry named "." or ".."
        in the directory reached through the raw names `names` (() for the
        root), wherever it stands: the listing leaves them out."""
        cluster = self._find(names)[3] if names else 0
        found = []
        for offset in self._slots(cluster):
            name = bytes(self.data[offset:offset + 11])
            if name[0] == 0:
                break
            if name in (DOT, DOTDOT):
                found.append((offset, bytes(self.data[offset:offset + ENTRY_SIZE])))
        return found

    def set_entry(self, names, attributes=None, cluster=None):
        """Writes the attribute byte and the first cluster of the entry
        reached through the raw names `names`, each left as it is if None."""
        offset = self._find(names)[0]
        if attributes is not None:
            self.data[offset + 11] = attributes
        if cluster is not None:
            struct.pack_into("<H", self.data, offset + 26, cluster)

    def first_cluster(self, names):
        return self._find(names)[3]

    def cell_count(self):
        """Returns the number of FAT cells, the two reserved ones included."""
        total = struct.unpack_from("<H", self.data, 19)[0] or struct.unpack_from(
            "<I", self.data, 32)[0]
        return 2 + (total * self.sector - self.clusters) // self.cluster_size

    def cluster_bytes(self, cluster):
        start = self.clusters + (cluster - 2) * self.cluster_size
        return bytes(self.data[start:start + self.cluster_size])

    def root_bytes(self):
        return bytes(self.data[self.root:self.root + self.root_size])

    def rename(self, names, new_name):
        """Writes `new_name` (11 bytes) into the entry reached through the raw
        names `names` from the root."""
        assert len(new_name) == 11, new_name
        offset = self._find(names)[0]
        self.data[offset:offset + 11] = new_name

    def save(self):
        with open(self.path, "wb") as handle:
            handle.write(self.data)

    def content(self, first, size):
        data = b"".join(
            bytes(self.data[self.clusters + (c - 2) * self.cluster_size:][:self.cluster_size])
            for c in self.chain(first))
        return data[:size]

    def listing(self):
        """Returns {(raw name, ...): (attributes, first cluster, size, content)}
        for every entry below the root; a directory's content is None."""
        result = {}
        pending = [((), 0)]
        visited = set()
        while pending:
            prefix, cluster = pending.pop()
            if cluster in visited:
                continue
            visited.add(cluster)
            for _offset, name, attributes, first, size in self._entries(cluster):
                path = prefix + (name,)
                if attributes & ATTR_DIRECTORY:
                    result[path] = (attributes, first, size, None)
                    pending.append((path, first))
                else:
                    result[path] = (attributes, first, size, self.content(first, size))
        return result


def show(path):
    """Returns a raw-name path as text: T\\SUB\\..."""
    parts = []
    for name in path:
        base = name[:8].rstrip(b" ")
        extension = name[8:].rstrip(b" ")
        parts.append((base + (b"." + extension if extension else b"")).decode("latin-1"))
    return "\\".join(parts)
