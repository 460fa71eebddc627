// Chooses the parent of each new item read in order, from the items' triggers alone.

import type { Trigger } from "./triggers";

export class ParentTracker {
  rootId: string | null = null;
  lastId: string | null = null;
  lastParentId: string | null = null;
  branchParentId: string | null = null;

  /** Anchors chain to the previous anchor; branches and contrasts in a row become siblings. */
  getParentId(trigger: Trigger | null, id: string): string | null {
    let parent: string | null;
    if (trigger === "anchor") {
      parent = this.rootId;
      this.rootId = id;
      this.branchParentId = null;
    } else if (trigger === "branch" || trigger === "contrast") {
      if (this.branchParentId === null) this.branchParentId = this.lastParentId ?? this.lastId;
      parent = this.branchParentId;
    } else if (trigger === "summary") {
      parent = this.rootId ?? this.lastId;
      this.branchParentId = null;
    } else {
      parent = this.lastId;
      this.branchParentId = null;
    }
    this.lastParentId = parent;
    this.lastId = id;
    return parent;
  }

  reset(): void {
    this.rootId = null;
    this.lastId = null;
    this.lastParentId = null;
    this.branchParentId = null;
  }
}
