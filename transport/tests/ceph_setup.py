#!/usr/bin/python3
"""Prepares a fresh single-monitor Ceph cluster for its RADOS Gateway, one client session a step:
"osd UUID" registers the one OSD under UUID; "pools" creates the gateway's pools up front (the
gateway's own creation of them at its first requests takes many seconds).
Usage: ceph_setup.py CONF osd UUID | ceph_setup.py CONF pools"""
import json
import sys

import rados

POOLS = [".rgw.root", "default.rgw.control", "default.rgw.meta", "default.rgw.log",
         "default.rgw.buckets.index", "default.rgw.buckets.data"]


def main():
    cluster = rados.Rados(conffile=sys.argv[1])
    cluster.connect(timeout=30)

    def command(**arguments):
        code, _, status = cluster.mon_command(json.dumps(arguments), b"")
        if code != 0:
            sys.exit(f"{arguments['prefix']}: {status}")

    if sys.argv[2] == "osd":
        command(prefix="osd new", uuid=sys.argv[3])
    else:
        for pool in POOLS:
            command(prefix="osd pool create", pool=pool, pg_num=8, pgp_num=8)
    cluster.shutdown()


if __name__ == "__main__":
    main()
